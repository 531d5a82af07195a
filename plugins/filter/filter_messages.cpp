/*
 * Sets the cancel result before looking at the text, so a null text still cancels, just without a
 * box.
 */
#include "plugins/filter/filter_messages.h"

#include "platform/os/message_sink.h"
#include "plugins/filter/filter_globals.h"

namespace {
constexpr const char* kMessageTitle = "Cannot Proceed";
}

void ShowMessage(const char* text) {
    *gResult = kvhost::userCanceledErr;
    if (text) kvos::showMessageBox(gFilterRecord->platformData, text, kMessageTitle, kvhost::kMessageWarning);
}
