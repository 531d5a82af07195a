#include "plugins/common/registry/registry_checks.h"

#include "plugins/common/trace/plugin_trace.h"

bool regRequire(bool holds, const char* expression) {
    if (!holds) TraceText("KA- CRegistry precondition failed", expression);
    return holds;
}
