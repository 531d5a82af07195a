// A filter plug-in for the stand-in host's tests. It does nothing to the
// layer unless the played descriptor asks:
//   'Invt' true   invert the red plane of the filter rectangle
//   'Cncl' true   end the start selector with userCanceledErr
//   'Wait' true   run the modal wait until the host's script ends it
//   'Warn' true   show a message box
// Its finish returns a descriptor with 'Done' true and 'Wend' (how the wait
// ended). The about selector shows a message box.
#include <cstring>

#include "platform/host/action_suites.h"
#include "platform/host/filter_record.h"
#include "platform/os/message_sink.h"

namespace {

using namespace kvhost;

// PluginMain receives one selector per call and hands the work to start, finish or a short case of
// its own. Start turns the played descriptor into wishes, acts on them and leaves a rectangle set
// as the pixel request; continue empties the rectangles to end the requests; finish returns a new
// descriptor. The calls share no locals, so gWaitEnd carries the outcome of the wait from start to
// finish, and the handles made for the parameters selector are stored in the host's record and
// data slot.
constexpr uint32_t kInvert = fourCC("Invt");
constexpr uint32_t kCancel = fourCC("Cncl");
constexpr uint32_t kWait = fourCC("Wait");
constexpr uint32_t kWarn = fourCC("Warn");
constexpr uint32_t kDone = fourCC("Done");
constexpr uint32_t kWaitEnd = fourCC("Wend");
constexpr int32_t kParameterBytes = 16;

// The defaults describe a plain run, which is what a menu run without a descriptor gets.
struct Wishes {
    bool invert = false, cancel = false, wait = false, warn = false;
};

// Reads the known boolean keys and uses the descriptor up: its handle is disposed of and the field
// cleared, which leaves the field free for the handle that finish stores there.
Wishes readWishes(FilterRecord* record) {
    Wishes wishes;
    DescriptorParameters* parameters = record->descriptorParameters;
    if (!parameters || !parameters->descriptor || !parameters->readDescriptorProcs) return wishes;
    // The zero marks the end of the key list.
    const uint32_t keys[] = {kInvert, kCancel, kWait, kWarn, 0};
    ReadDescriptorProcs* procs = parameters->readDescriptorProcs;
    DescriptorReader reader = procs->openReadDescriptorProc(parameters->descriptor, keys);
    uint32_t key = 0, type = 0;
    int32_t flags = 0;
    // The loop takes keys in whatever order the reader gives them and ends when getKeyProc returns
    // false. A reader that could not be opened skips it.
    while (reader && procs->getKeyProc(reader, &key, &type, &flags)) {
        // Starting from 0 means that a read which stores nothing counts as false.
        uint8_t value = 0;
        procs->getBooleanProc(reader, &value);
        if (key == kInvert) wishes.invert = value;
        if (key == kCancel) wishes.cancel = value;
        if (key == kWait) wishes.wait = value;
        if (key == kWarn) wishes.warn = value;
    }
    if (reader) procs->closeReadDescriptorProc(reader);
    record->handleProcs->disposeProc(parameters->descriptor);
    parameters->descriptor = nullptr;
    return wishes;
}

// Asks for the same area as input and output, in the 16-bit fields and, when the host supplies
// them, in the 32-bit ones too. A coordinate above 32767 does not fit the narrow form, so for such
// documents the 32-bit copy holds the true value.
void setRects(FilterRecord* record, const HostRect32& rect) {
    const HostRect16 narrow{int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
    record->inRect = record->outRect = narrow;
    // An empty mask rectangle asks for no mask data.
    record->maskRect = HostRect16{0, 0, 0, 0};
    if (record->bigDocumentData) {
        record->bigDocumentData->inRect32 = record->bigDocumentData->outRect32 = rect;
        record->bigDocumentData->maskRect32 = HostRect32{0, 0, 0, 0};
    }
}

HostRect32 filterRect(FilterRecord* record) {
    // The 32-bit rectangle is preferred because it also holds coordinates too large for the 16-bit
    // one.
    if (record->bigDocumentData) return record->bigDocumentData->filterRect32;
    const HostRect16& r = record->filterRect;
    return {r.top, r.left, r.bottom, r.right};
}

void invertRed(FilterRecord* record) {
    const HostRect32 rect = filterRect(record);
    setRects(record, rect);
    // Low and high plane are both 0, so the buffers hold one red sample per pixel and x can index
    // them directly.
    record->inLoPlane = record->inHiPlane = record->outLoPlane = record->outHiPlane = 0;
    // A request reaching outside the image is to fail instead of being padded.
    record->inputPadding = record->outputPadding = plugInWantsErrorOnBoundsException;
    // The host fills in the data pointers and row sizes during this call, so they are read only
    // after it succeeds.
    if (record->advanceState(record) != 0) return;
    const bool wide = record->imageMode == plugInModeRGB48;
    // 16-bit samples run from 0 to 32768, not 65535: 1000 becomes 31768, and in 8 bits 10 becomes
    // 245.
    const int32_t full = wide ? 32768 : 255;
    // The loops count from 0 because the buffers start at the rectangle's own corner, not at the
    // document's.
    for (int32_t y = 0; y < rect.bottom - rect.top; ++y)
        for (int32_t x = 0; x < rect.right - rect.left; ++x) {
            if (wide) {
                // Row sizes are in bytes, so the offset is added to a char pointer before the
                // cast; on a uint16_t pointer it would move twice as far.
                const auto* in =
                    reinterpret_cast<const uint16_t*>(static_cast<char*>(record->inData) + y * record->inRowBytes);
                auto* out = reinterpret_cast<uint16_t*>(static_cast<char*>(record->outData) + y * record->outRowBytes);
                out[x] = uint16_t(full - in[x]);
            } else {
                const auto* in = static_cast<const uint8_t*>(record->inData) + y * record->inRowBytes;
                auto* out = static_cast<uint8_t*>(record->outData) + y * record->outRowBytes;
                out[x] = uint8_t(full - in[x]);
            }
        }
}

// Set in start and read in finish, which run in separate calls of PluginMain.
ModalWaitEnd gWaitEnd = kWaitPollDone;
int32_t gPolls = 0;

// Returns 0, 0 and then 1, and stays at 1 until gPolls is reset.
int32_t pollThreeTimes(void*) { return ++gPolls >= 3; }

void start(FilterRecord* record, int16_t* result) {
    // Without this reset, a run with no wait would report how the wait of an earlier run ended.
    gWaitEnd = kWaitPollDone;
    // Read before the cancel check, so a cancelled run also disposes of the descriptor it was
    // given.
    const Wishes wishes = readWishes(record);
    if (wishes.cancel) {
        *result = userCanceledErr;
        return;
    }
    if (wishes.warn) kvos::showMessageBox(record->platformData, "Careful.", "Cannot Proceed", kMessageWarning);
    if (wishes.wait) {
        // Lets this wait take its full three polls even after an earlier one.
        gPolls = 0;
        gWaitEnd =
            kvos::runModalWait(record->platformData, {"Waiting", {"", ""}, nullptr, 0, 0}, pollThreeTimes, nullptr, 1);
    }
    if (wishes.invert) invertRed(record);
    else setRects(record, filterRect(record));  // one request the continue selector ends
}

void finish(FilterRecord* record) {
    const ActionDescriptorSuite* suite = nullptr;
    // Without the suite no descriptor is returned, yet the run still succeeds because the result
    // stays noErr.
    if (!record->sSPBasic ||
        record->sSPBasic->AcquireSuite(kActionDescriptorSuiteName, 2, reinterpret_cast<const void**>(&suite)) != 0)
        return;
    ActionDescriptor descriptor = nullptr;
    suite->Make(&descriptor);
    suite->PutBoolean(descriptor, kDone, 1);
    suite->PutInteger(descriptor, kWaitEnd, gWaitEnd);
    // The host receives the contents as a handle, so the descriptor itself can be freed right
    // after.
    suite->AsHandle(descriptor, &record->descriptorParameters->descriptor);
    suite->Free(descriptor);
    record->sSPBasic->ReleaseSuite(kActionDescriptorSuiteName, 2);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, void* block, intptr_t* data,
                                                                  int16_t* result) {
    *result = noErr;
    // The about call passes another kind of block, so it must be dealt with before the cast to
    // FilterRecord below.
    if (selector == filterSelectorAbout) {
        auto* about = static_cast<AboutRecord*>(block);
        kvos::showMessageBox(about->platformData, "Test filter", "About", kMessageInfo);
        return;
    }
    auto* record = static_cast<FilterRecord*>(block);
    switch (selector) {
    case filterSelectorParameters:
        // Allocated on the first run only; the host keeps the handle, and later runs find it here.
        if (!record->parameters) record->parameters = record->handleProcs->newProc(kParameterBytes);
        if (!record->parameters) *result = memFullErr;
        // The data slot follows the same rule: zero means that nothing has been stored yet.
        if (*data == 0) *data = intptr_t(record->handleProcs->newProc(8));
        break;
    case filterSelectorPrepare: record->bufferSpace = 0; break;
    case filterSelectorStart: start(record, result); break;
    // Empty rectangles tell the host that there is nothing more to fetch, so it goes on to finish.
    case filterSelectorContinue: setRects(record, HostRect32{0, 0, 0, 0}); break;
    case filterSelectorFinish: finish(record); break;
    default: break;
    }
}
