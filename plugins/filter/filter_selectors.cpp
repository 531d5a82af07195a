/*
 * Handles the selectors around start, working on the globals that PluginMain sets for each call.
 * DoParameters and DoPrepare get the two host blocks ready and locked; they are unlocked after
 * every such selector, so DoFinish has to lock them again. DoPrepare also works out the memory
 * figures from the filter rectangle. The last two functions serve the run itself, giving the
 * sample depth and whether a dialog is wanted.
 */
#include "plugins/filter/filter_selectors.h"

#include <cstdint>

#include "platform/os/message_sink.h"
#include "plugins/common/trace/plugin_trace.h"
#include "plugins/filter/automation_handshake.h"
#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_handles.h"
#include "plugins/filter/filter_rects.h"
#include "plugins/filter/record_checks.h"

namespace {

constexpr const char* kAboutTitle = "Morvane Varnel 4";
constexpr const char* kAboutText =
    "Morvane Varnel 4\n\nVersion 4.0 Release 1 (07/15/2014)\nCopyright Morvane Labs.\nAll rights reserved.\n\n"
    "Morvane Varnel - quick and easy masking.";
// The caption of the about box's address button; choosing it opens the page.
constexpr const char* kMakerAddress = "www.morvanelabs.com";
constexpr const char* kMakerPage = "http://www.morvanelabs.com";
constexpr uint32_t kKeyAmount = kvhost::fourCC("Amnt");
constexpr uint32_t kKeyDisplay = kvhost::fourCC("disP");

// Expects *gResult to be 0 on entry, since any earlier error stops it before locking. Each step
// runs only if the one before left no error, because the Init functions write through the locked
// pointers. Both blocks get their starting values even when only one handle was missing.
void createMissingHandlesAndInitialise() {
    if (!gFilterRecord->parameters) CreateParametersHandle();
    if (*gResult == 0 && !*gDataSlot) CreateDataHandle();
    if (*gResult != 0) return;
    LockHandles();
    if (*gResult != 0) return;
    InitParameters();
    InitData();
}

}  // namespace

void DoAbout(void* aboutRecord) {
    auto* about = static_cast<kvhost::AboutRecord*>(aboutRecord);
    const kvhost::HostPlatform* host = about ? about->platformData : nullptr;
    // The page opens only on the address button's answer; any other way of closing the box does
    // nothing more.
    if (kvos::showMessageBoxWithAddress(host, kAboutText, kAboutTitle, kvhost::kMessageInfo, kMakerAddress) ==
        kvhost::kAnswerWebAddress)
        kvos::openWebAddress(host, kMakerPage);
}

void DoParameters() {
    TraceInt("KA-DoParameters() - begin, imageMode", gFilterRecord->imageMode);
    createMissingHandlesAndInitialise();
    TraceInt("KA-DoParameters() - end, gResult", *gResult);
}

void DoPrepare() {
    TraceText("KA-DoPrepare()", "begin");
    // When both handles exist they are only locked, so values kept from an earlier call survive;
    // DoParameters would reset them.
    if (gFilterRecord->parameters && *gDataSlot) LockHandles();
    else createMissingHandlesAndInitialise();
    const int64_t pixels = PixelsOf(GetFilterRect());
    // Five bytes a pixel must fit the host's 32-bit field; a layer that large
    // is refused here rather than sized with a wrapped figure.
    if (TooLargeForTheHost(pixels)) {
        TraceText("KA-DoPrepare()", "image too large");
        kvos::showMessageBox(gFilterRecord->platformData, "The layer is too large for this filter.", "Cannot Proceed",
                             kvhost::kMessageWarning);
        *gResult = kvhost::userCanceledErr;
        return;
    }
    // maxSpace is only ever lowered, never raised above what the host offered. For 1000 by 800
    // pixels it is capped at 1600000 and bufferSpace becomes 4000000. The narrowing casts hold
    // because the size check above has already bounded five times the count.
    if (gFilterRecord->maxSpace > 2 * pixels) gFilterRecord->maxSpace = int32_t(2 * pixels);
    gFilterRecord->bufferSpace = int32_t(5 * pixels);
    TraceInt("KA-DoPrepare() - end, image size", int(pixels));
}

// The pixels are moved through advanceState, so no request is left for the host to serve here.
void DoContinue() { SetAllRectsEmpty(); }

void DoFinish() {
    TraceText("KA-DoFinish()", "begin");
    LockHandles();
    WriteAutomationParam(gFilterRecord);
    TraceText("KA-DoFinish()", "end");
}

// The pixel transfers take two bytes a sample for 1 and one byte otherwise. The exception ends the
// whole call and is caught in PluginMain.
int IsSixteenBitMode() {
    switch (gFilterRecord->imageMode) {
    case kvhost::plugInModeBitmap:
    case kvhost::plugInModeRGBColor: return 0;
    case kvhost::plugInModeRGB48: return 1;
    default: throw kvhost::filterBadMode;
    }
}

// Sets the flag from the persistent default first, and replaces it by playInfo only when a
// readable descriptor is present. The return value is the status of closing the reader, or 0 when
// nothing was opened.
int16_t ReadScriptParameters(bool* showDialog) {
    if (!showDialog) return kvhost::errMissingParameter;
    *showDialog = gPersistentData && gPersistentData->showDialogDefault != 0;
    kvhost::DescriptorParameters* parameters = gFilterRecord->descriptorParameters;
    if (!parameters || !CanReadDescriptors(parameters->readDescriptorProcs) || !parameters->descriptor) return 0;
    kvhost::ReadDescriptorProcs* procs = parameters->readDescriptorProcs;
    // The zero ends the list for the host.
    const uint32_t keys[] = {kKeyAmount, kKeyDisplay, 0};
    int16_t status = 0;
    if (kvhost::DescriptorReader reader = procs->openReadDescriptorProc(parameters->descriptor, keys)) {
        uint32_t key = 0, type = 0;
        int32_t flags = 0;
        // Steps over at most the two listed keys without fetching their values; the calls in the
        // condition do the work, so the body is empty.
        for (int walked = 0; walked < 2 && procs->getKeyProc(reader, &key, &type, &flags); ++walked) {}
        status = procs->closeReadDescriptorProc(reader);
        gFilterRecord->handleProcs->disposeProc(parameters->descriptor);
        // Cleared after disposal so that the handle is not used or freed again; a second call then
        // returns early with the persistent default.
        parameters->descriptor = nullptr;
    }
    *showDialog = parameters->playInfo == kvhost::plugInDialogDisplay;
    return status;
}
