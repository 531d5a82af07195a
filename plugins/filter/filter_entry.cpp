// The filter's exported entry: the selector dispatch of every host call.
#include "platform/host/filter_record.h"
#include "platform/host/plugin_info.h"
#include "plugins/common/suites/basic_suite_ref.h"
#include "plugins/common/trace/plugin_trace.h"
#include "plugins/filter/automation_handshake.h"
#include "plugins/filter/do_start.h"
#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_handles.h"
#include "plugins/filter/filter_selectors.h"
#include "plugins/filter/record_checks.h"

// C linkage keeps the exported names unmangled. Set directly before a declaration it also acts as
// extern, without which the const kvPluginInfo would be local to this file.
#define KV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Each mode number is a bit position: a mode n adds 1 << n, so a mode numbered 3 would add 8.
constexpr uint32_t kRgbModes = (1u << kvhost::plugInModeRGBColor) | (1u << kvhost::plugInModeRGB48);
constexpr int32_t kMaxImageSide = 1000000;

// An unknown selector does nothing and leaves the result word untouched.
void dispatch(int16_t selector, void* block) {
    switch (selector) {
    case kvhost::filterSelectorAbout: DoAbout(block); break;
    case kvhost::filterSelectorParameters: DoParameters(); break;
    case kvhost::filterSelectorPrepare: DoPrepare(); break;
    case kvhost::filterSelectorStart: DoStart(); break;
    case kvhost::filterSelectorContinue: DoContinue(); break;
    case kvhost::filterSelectorFinish: DoFinish(); break;
    default: break;
    }
}

// Every selector but about keeps its blocks in the host's handles; start
// asks the host for pixels. A record without those callbacks is broken.
bool lacksCallbacks(int16_t selector) {
    if (!HasHandleProcs(gFilterRecord)) return true;
    return selector == kvhost::filterSelectorStart && !gFilterRecord->advanceState;
}

// The globals are set before dispatch because handlers such as DoPrepare take no arguments and
// read them instead. For about, block is read as an AboutRecord, so that branch comes ahead of the
// callback check.
void run(int16_t selector, void* block, intptr_t* dataSlot, int16_t* result) {
    TraceText("KA-PluginMain()", "begin");
    gFilterRecord = static_cast<kvhost::FilterRecord*>(block);
    gDataSlot = dataSlot;
    gResult = result;
    if (selector == kvhost::filterSelectorAbout) {
        sSPBasic = block ? static_cast<kvhost::AboutRecord*>(block)->sSPBasic : nullptr;
    } else if (lacksCallbacks(selector)) {
        TraceText("KA-PluginMain()", "record without the host's callbacks");
        *result = kvhost::filterBadParameters;
        return;
    } else {
        sSPBasic = gFilterRecord->sSPBasic;
        // Has to be set before dispatch: the functions in filter_rects choose the 32-bit
        // rectangles by this flag.
        if (gFilterRecord->bigDocumentData) gFilterRecord->bigDocumentData->PluginUsing32BitCoordinates = 1;
    }
    if (sSPBasic && WaitForAutoLayer(gFilterRecord, selector)) {
        TraceText("KA-PluginMain", "Waiting for AutoLayer");
        // Leaves before dispatch, so no handler runs in this call and the unlocking below is
        // skipped too.
        return;
    }
    TraceInt("KA-Selector", selector);
    dispatch(selector, block);
    // Handlers return with their blocks still locked and rely on this call. About is left out
    // because its block is no FilterRecord and has no handle callbacks to go through.
    if (selector != kvhost::filterSelectorAbout) UnlockHandles();
    TraceText("KA-PluginMain()", "end");
}

}  // namespace

KV_EXPORT const kvhost::PluginInfo kvPluginInfo{int32_t(sizeof(kvhost::PluginInfo)),
                                                "Morvane Varnel 4...",
                                                "Morvane Labs",
                                                FilterPluginID,
                                                kRgbModes,
                                                kMaxImageSide,
                                                kMaxImageSide};

// With no result word there is nowhere to report an error, so that case returns silently. Code
// further down may throw an int16_t to set the host's result; anything else thrown becomes
// filterBadParameters.
KV_EXPORT void PluginMain(int16_t selector, void* block, intptr_t* dataSlot, int16_t* result) {
    if (!result) return;
    if (!block || !dataSlot) {
        *result = kvhost::filterBadParameters;
        return;
    }
    // Nothing may leave through the host's frame.
    try {
        run(selector, block, dataSlot, result);
    } catch (int16_t code) {
        *result = code;
    } catch (...) {
        TraceText("KA-PluginMain()", "exception");
        *result = kvhost::filterBadParameters;
    }
}
