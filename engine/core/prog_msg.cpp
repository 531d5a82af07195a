/*
 * Advances one share of a ProgressRange and reports it through the callback. Call set first: it
 * fixes the end and step that progress and done rely on. Between split and endSplit, progress
 * moves in smaller steps.
 */
#include "core/prog_msg.h"

#include <algorithm>

ProgressRange g_progressRange{};

// Span and total keep their values.
void resetProgressRange() {
    g_progressRange.current = 0;
    g_progressRange.counterTotal = 0;
    g_progressRange.counterCurrent = 0;
    g_progressRange.counterStep = 0;
    g_progressRange.callback = nullptr;
    g_progressRange.user = nullptr;
}

bool CProgMsg::usable() const { return range_ && range_->callback && range_->user; }

int CProgMsg::report(const char* failureText) {
    try {
        return range_->callback(range_->current, range_->total, range_->user);
    } catch (...) {
        throw failureText;
    }
}

int CProgMsg::set(float share, int steps) {
    if (!usable()) return 0;
    start = range_->current;
    end = std::min(start + int(float(range_->span) * share), range_->total);
    // With 50 units left, 13 steps give 3.85 + 0.3, cut to 4; 10 steps give 5.
    const float perStep = float(end - start) / float(steps > 0 ? steps : 1) + 0.3f;
    step = std::max(int(perStep), 1);
    try {
        range_->callback(range_->current + 1, range_->total, range_->user);
    } catch (...) {
        throw "CProgMsg - set ";
    }
    return step;
}

void CProgMsg::split(int parts) {
    if (!range_) return;
    savedStep = step;
    savedCurrent = range_->current;
    step = std::max(parts > 0 ? step / parts : step, 1);
}

int CProgMsg::endSplit() {
    if (!range_) return 0;
    // Lands exactly one full step on, however many small ones were made. Only one split is
    // remembered, so splits cannot nest.
    range_->current = savedCurrent + savedStep;
    step = savedStep;
    return range_->current;
}

int CProgMsg::progress() {
    if (!usable()) return 1;
    range_->current = std::min(range_->current + step, end);
    return report("CProgMsg - proggress ");
}

int CProgMsg::done() {
    if (!usable()) return 1;
    range_->current = end;
    return report("CProgMsg - done ");
}
