#include "app/runtime_settings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const char* const kPolicyVariable = "OMP_WAIT_POLICY";
const char* const kOpenMpRuntime = "libgomp.so.1";
const char* const kTunablesVariable = "GLIBC_TUNABLES";
// Large blocks on 2 MB pages: on small pages the first writes into a fresh
// picture-sized buffer cost many times the copy itself (about 0.6 s against
// 0.03 s for 192 MB here).
const char* const kHugePagesTunable = "glibc.malloc.hugetlb";
const char* const kHugePagesSetting = "glibc.malloc.hugetlb=1";
const char* const kThisProgram = "/proc/self/exe";

bool runtimeAlreadyLoaded() {
    void* handle = dlopen(kOpenMpRuntime, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// True when the policy was set here and a runtime already loaded missed it.
bool setPassiveWorkers() {
    if (std::getenv(kPolicyVariable)) return false;
    // Set in every case: with no runtime loaded yet, the engine's load reads it.
    setenv(kPolicyVariable, "passive", 1);
    return runtimeAlreadyLoaded();
}

// True when the tunables were changed here: the C library read them at start.
bool setAllocatorHugePages() {
    const char* chosen = std::getenv(kTunablesVariable);
    std::string tunables = chosen ? chosen : "";
    if (tunables.find(kHugePagesTunable) != std::string::npos) return false;
    tunables += tunables.empty() ? kHugePagesSetting : std::string(":") + kHugePagesSetting;
    setenv(kTunablesVariable, tunables.c_str(), 1);
    return true;
}

}  // namespace

void restartWithRuntimeSettings(char** argv) {
    const bool workersMissedIt = setPassiveWorkers();
    const bool allocatorMissedIt = setAllocatorHugePages();
    if (!workersMissedIt && !allocatorMissedIt) return;
    // The same program, arguments and process id; both variables are set
    // now, so this happens once. A failed start goes on as things are.
    execv(kThisProgram, argv);
}
