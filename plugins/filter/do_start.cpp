#include "plugins/filter/do_start.h"

#include <cstring>
#include <exception>
#include <memory>

#include "ipc/kv_ipc_params.h"
#include "platform/os/message_sink.h"
#include "plugins/common/trace/plugin_trace.h"
#include "plugins/filter/editor_location.h"
#include "plugins/filter/editor_process.h"
#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_handles.h"
#include "plugins/filter/filter_messages.h"
#include "plugins/filter/filter_rects.h"
#include "plugins/filter/filter_selectors.h"
#include "plugins/filter/pixel_transfer.h"
#include "plugins/filter/wait_face.h"

namespace {

constexpr int32_t kPollMilliseconds = 150;
constexpr const char* kEditorVanished = "Error: the editor ended without an answer. The layer is unchanged.";
// A message or a status failure leaves the run through this code.
constexpr int kFailureExit = 1;

// What the wait polls: the status byte has left "running", or the editor ended.
struct WaitState {
    KvIpcParams* record;
    EditorProcess* editor;
};

int32_t editorAnswered(void* context) {
    auto* state = static_cast<WaitState*>(context);
    return kvIpcReadStatus(*state->record) != KVIPC_STATUS_RUNNING || !state->editor->running();
}

[[noreturn]] void fail(const char* message) {
    ShowMessage(message);
    throw kFailureExit;
}

// A segment's lock, tried once (never waited for) and released at the end of
// the scope. The editor has ended by now: a lock still held by another is one
// it left held inside a write, and what it guards is not read.
template <class T>
class SegmentLock {
public:
    SegmentLock(CKVIPC<T>& segment, const char* label) : segment_(segment), label_(label) {
        const int result = segment_.tryLock();
        held_ = result == 0;
        if (!held_) TraceInt(label_, result);
    }
    ~SegmentLock() {
        if (!held_) return;
        const int result = segment_.unlock();
        if (result != 0) TraceInt(label_, result);
    }
    SegmentLock(const SegmentLock&) = delete;
    SegmentLock& operator=(const SegmentLock&) = delete;
    bool held() const { return held_; }

private:
    CKVIPC<T>& segment_;
    const char* label_;
    bool held_ = false;
};

// The edited mask into the layer and, when the editor changed them, the
// colours: only from segments this side holds.
void writeBack(KvIpcByteSegment& mask, KvIpcByteSegment& argb, const KvIpcParams& record, int maskPlane,
               const kvhost::HostRect32& rect, int32_t maskBytesPerLine, int32_t argbBytesPerLine) {
    const SegmentLock<unsigned char> maskLock(mask, "KA-doStart(), mask segment lock");
    if (!maskLock.held() || !putMaskPlane(maskPlane, rect, mask.getData(), maskBytesPerLine))
        fail("Error: cannot update mask.");
    if (record.colorChanged == 0) return;
    const SegmentLock<unsigned char> argbLock(argb, "KA-doStart(), image segment lock");
    if (!argbLock.held() || !saveAOutPlane(rect, argb.getData(), argbBytesPerLine, 4, mask.getData(), maskBytesPerLine))
        fail("Error: saveAOutPlane R failure.");
}

// The record's filter parameters into the host's block; a record still held
// by another leaves the block as it was before the run.
void takeFilterParams(KvIpcParamSegment& params) {
    const SegmentLock<KvIpcParams> lock(params, "KA-doStart(), param segment lock");
    if (lock.held()) kvIpcLoadFilterParams(params, gParameters);
}

// The editor's error text, read within its field and always ended.
std::string editorMessage(const KvIpcParams& record) {
    return std::string(record.message, strnlen(record.message, sizeof record.message));
}

void runForReal() {
    LockHandles();
    if (*gResult != 0) return;
    FilterParameters saved = *gParameters;
    bool showDialog = true;
    ReadScriptParameters(&showDialog);

    if (gFilterRecord->inTransparencyMask == 0)
        fail("Background layers cannot be used. Please create a duplicate layer.");
    if (gFilterRecord->outTransparencyMask == 0) fail("Transparency is locked, please unclock the transparency.");

    const bool hasLayerMask = gFilterRecord->inLayerMasks > 0;
    const int maskPlane = gFilterRecord->inLayerPlanes + (hasLayerMask ? gFilterRecord->inTransparencyMask : 0);
    IsSixteenBitMode();  // a mode this filter cannot take ends the run before any work
    const kvhost::HostRect32 rect = GetFilterRectInImage();
    const int64_t pixels = PixelsOf(rect);
    if (pixels == 0) fail("Error: the filter area is empty.");
    // The same bound as at prepare: a host may start without preparing, and
    // every row and segment size below must fit its 32-bit field.
    if (TooLargeForTheHost(pixels)) fail("The layer is too large for this filter.");
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;

    KvIpcParamSegment params(kKvIpcParamSegment, 1);
    KvIpcParams* record = params.getData();
    if (!record) fail("Error: cannot create paramsShMem.");
    kvIpcStartRecord(*record, width, height, showDialog);
    kvIpcStoreFilterParams(params, gParameters);
    const int32_t maskBytesPerLine = record->maskBytesPerLine;
    const int32_t argbBytesPerLine = record->argbBytesPerLine;

    KvIpcByteSegment mask(kKvIpcMaskSegment, size_t(height) * size_t(maskBytesPerLine));
    if (!mask.getData()) fail("Error: cannot create maskShMem.");
    KvIpcByteSegment argb(kKvIpcArgbSegment, size_t(height) * size_t(argbBytesPerLine));
    if (!argb.getData()) fail("Error: cannot create argbShMem.");

    if (!getMaskPlane(maskPlane, rect, mask.getData(), maskBytesPerLine)) fail("Error: cannot get mask layer.");
    record->hasLayerMask = hasLayerMask ? 1 : 0;
    // The three colour planes come in one request, each pixel written once;
    // a refused request is reported as the first plane's.
    if (!getArgbPixels(rect, argb.getData(), argbBytesPerLine)) fail("Error: getAInPlane R failure.");

    const EditorLocation editorAt = FindEditor();
    TraceText("KA-Create IPC", "begin");
    EditorProcess editor;
    TracePointer("KA-Create IPC - end, gIPCProc", &editor);
    TraceText("KA-Launch GUI", "begin");
    if (!editor.start(editorAt.program, editorAt.folder)) {
        TraceText("KA-doStart()", "Error: launch plug-in failure");
        fail("Error: launch plug-in failure.");
    }
    TraceText("KA-Launch GUI", "end");

    WaitState wait{record, &editor};
    const kvhost::ModalWaitEnd waitEnd =
        kvos::runModalWait(gFilterRecord->platformData, WaitDialogFace(), editorAnswered, &wait, kPollMilliseconds);
    gPersistentData->showDialogDefault = 0;
    editor.terminate();

    const unsigned char status = kvIpcReadStatus(*record);
    TraceInt("KA-IPC OutStatus", status);
    if (status != KVIPC_STATUS_OK) {
        *gParameters = saved;
        if (status == KVIPC_STATUS_CANCELLED) {
            ShowMessage(nullptr);
            TraceText("KA-DoStart()", "User Cancelled");
            return;
        }
        if (status == KVIPC_STATUS_RUNNING) TraceText("KA-doStart()", "Error: plug-in has crashed.");
        else if (status == KVIPC_STATUS_ERROR) TraceText("KA-doStart()", editorMessage(*record).c_str());
        else TraceText("KA-doStart()", "Error: unknown.");
        // An editor that ended without an answer (not the user's Enter or Esc)
        // crashed or was killed: say so rather than pass it off as a cancel.
        // The editor shows its own report before it writes an error status.
        const bool editorVanished = status == KVIPC_STATUS_RUNNING && waitEnd == kvhost::kWaitPollDone;
        ShowMessage(editorVanished ? kEditorVanished : nullptr);
        throw kFailureExit;
    }

    writeBack(mask, argb, *record, maskPlane, rect, maskBytesPerLine, argbBytesPerLine);
    takeFilterParams(params);
    SetAllRectsEmpty();
    gFilterRecord->advanceState(gFilterRecord);
    TraceText("KA-DoStart()", "end");
}

}  // namespace

void DoStart() {
    TraceText("KA-DoStart()", "begin");
    try {
        runForReal();
    } catch (int code) {
        if (code == kvhost::filterBadMode) {
            *gResult = kvhost::filterBadMode;
            return;
        }
        TraceInt("KA-DoStart(), exception", code);
        *gResult = kvhost::userCanceledErr;
    } catch (int16_t code) {
        *gResult = code;
    } catch (const std::exception& e) {
        TraceText("KA-DoStart(), standard C/C++ exception", e.what());
        ShowMessage("Error: C++ exception, please report this error to Morvane Labs.");
    } catch (...) {
        TraceText("KA-DoStart(), standard C/C++ exception", "...");
        ShowMessage("Error: C++ exception, please report this error to Morvane Labs.");
    }
}
