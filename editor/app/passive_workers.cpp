#include "app/passive_workers.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const char* const kPolicyVariable = "OMP_WAIT_POLICY";
const char* const kOpenMpRuntime = "libgomp.so.1";
const char* const kThisProgram = "/proc/self/exe";

bool runtimeAlreadyLoaded() {
    void* handle = dlopen(kOpenMpRuntime, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

}  // namespace

void restartWithPassiveWorkers(char** argv) {
    if (std::getenv(kPolicyVariable)) return;
    // Set in every case: with no runtime loaded yet, the engine's load reads it.
    setenv(kPolicyVariable, "passive", 1);
    if (!runtimeAlreadyLoaded()) return;
    // The same program, arguments and process id; the variable is set now, so
    // this happens once. A failed start goes on with spinning workers.
    execv(kThisProgram, argv);
}
