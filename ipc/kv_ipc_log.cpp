#include "ipc/kv_ipc_log.h"

#include <atomic>

namespace {
// The deliverable's trace writer: set once at start-up by the plug-ins.
std::atomic<KvIpcLogWriter> gLogWriter{nullptr};
}  // namespace

void kvIpcSetLogWriter(KvIpcLogWriter writer) { gLogWriter.store(writer); }

void kvIpcLog(const char* text, const char* value) {
    if (KvIpcLogWriter writer = gLogWriter.load()) writer(text, value);
}
