// One progress line over the whole job: the compute and the colour recovery
// each fill their share of it, so it never starts again and ends at 100 %.
#pragma once

namespace kvcut {

class ProgressLine {
public:
    explicit ProgressLine(bool shown) : shown_(shown) {}

    // The next engine call reports into [start, start + share) of the line.
    void beginStage(double start, double share);
    void finish();  // shows 100 % and ends the line
    void abandon(); // ends the line without claiming 100 %

    // The engine's callback; `user` is the ProgressLine.
    static int report(int done, int total, void* user);

private:
    void show(int percent);

    bool shown_;
    double start_ = 0, share_ = 1;
    int percent_ = -1;
    bool open_ = false;
};

}  // namespace kvcut
