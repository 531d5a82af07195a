/*
 * Both helpers hand their condition back unchanged, so a caller can test and trace in one
 * expression.
 */
#include "plugins/common/registry/registry_checks.h"

#include "plugins/common/trace/plugin_trace.h"

bool regRequire(bool holds, const char* expression) {
    if (!holds) TraceText("KA- CRegistry precondition failed", expression);
    return holds;
}

bool regWritten(bool written, const std::string& name) {
    if (!written) TraceText("KA- CRegistry write skipped", name.c_str());
    return written;
}
