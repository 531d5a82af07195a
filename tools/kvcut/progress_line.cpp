/*
 * Turns the engine's done and total counts into a whole percentage of the current stage's share,
 * and prints it to stderr when it has grown.
 */
#include "progress_line.h"

#include <algorithm>
#include <cstdio>

namespace kvcut {

void ProgressLine::beginStage(double start, double share) {
    start_ = start;
    share_ = share;
}

void ProgressLine::show(int percent) {
    // Never backwards: a stage that restarts its own count stays inside its share.
    if (!shown_ || percent <= percent_) return;
    percent_ = percent;
    if (terminal_) {
        std::fprintf(stderr, "\r%3d%%", percent);
        open_ = true;
    } else {
        std::fprintf(stderr, "%3d%%\n", percent);
    }
    std::fflush(stderr);
}

int ProgressLine::report(int done, int total, void* user) {
    auto* line = static_cast<ProgressLine*>(user);
    const double fraction = std::clamp(total > 0 ? double(done) / total : 0.0, 0.0, 1.0);
    // With start_ 0.5 and share_ 0.5, 1 of 2 gives 0.75 and shows 75; a total of zero counts as
    // nothing done.
    line->show(int(100.0 * (line->start_ + line->share_ * fraction)));
    return 1;
}

void ProgressLine::finish() {
    show(100);
    abandon();
}

void ProgressLine::abandon() {
    if (open_) std::fputc('\n', stderr);
    open_ = false;
}

}  // namespace kvcut
