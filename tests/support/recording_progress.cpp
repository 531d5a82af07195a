/*
 * Appends each progress report to a list and can throw at a chosen one.
 */
#include "support/recording_progress.h"

int RecordingProgress::callback(int done, int total, void* user) {
    auto* self = static_cast<RecordingProgress*>(user);
    const int index = int(self->calls.size());
    // Stored before the throw, so the call that raises is recorded too.
    self->calls.push_back({done, total});
    if (index == self->throwAtCall) throw std::runtime_error("cancelled by the user");
    return 1;
}

std::vector<int> RecordingProgress::doneValues() const {
    std::vector<int> v;
    for (const auto& c : calls) v.push_back(c.done);
    return v;
}
