#include "legacy/progress/progress_kick.h"

namespace {

ProgressKickState g_kick{};
// Serialises the kicks and their reports. A plain mutex held through a
// guard, not OpenMP's critical construct: a callback that throws inside a
// critical section ends the program.
std::mutex g_kickLock;

}  // namespace

int progressKickSetup(ProgressFn callback, void* user, int total, int step) {
    std::lock_guard<std::mutex> lock(g_kickLock);
    g_kick.total = total;
    g_kick.current = 0;
    g_kick.step = step;
    g_kick.callback = callback;
    g_kick.user = user;
    return 1;
}

int progressKickRearm(int total, int step) {
    std::lock_guard<std::mutex> lock(g_kickLock);
    const int before = g_kick.current;
    g_kick.total = total;
    g_kick.step = step;
    return before;
}

int progressKick() {
    std::lock_guard<std::mutex> lock(g_kickLock);
    if (!g_kick.callback || !g_kick.user) return 1;
    // Wrapping arithmetic: a negative or huge step takes part unchanged.
    int next = int(uint32_t(g_kick.current) + uint32_t(g_kick.step));
    if (next >= g_kick.total) next = g_kick.total / 2;
    g_kick.current = next;
    return g_kick.callback(next, g_kick.total, g_kick.user);
}

int progressKickReset() {
    std::lock_guard<std::mutex> lock(g_kickLock);
    g_kick = ProgressKickState{};
    return 1;
}

ProgressKickState progressKickState() {
    std::lock_guard<std::mutex> lock(g_kickLock);
    return g_kick;
}

// The counter is cleared when the library (or a test program linking the
// engine) is loaded, by its own hook: the engine's start-up below it knows
// nothing of it.
__attribute__((constructor)) static void clearProgressKickAtLoad() { progressKickReset(); }
