// One progress line over the whole job: the compute and the colour recovery
// each fill their share of it, so it never starts again and ends at 100 %.
// On a terminal the line is redrawn in place; a file or a pipe gets each step
// as a whole line of its own, which a reader line by line sees at once.
#pragma once

namespace kvcut {

class ProgressLine {
public:
    ProgressLine(bool shown, bool terminal) : shown_(shown), terminal_(terminal) {}

    // The next engine call reports into [start, start + share) of the line.
    void beginStage(double start, double share);
    void finish();   // shows 100 % and ends the line
    void abandon();  // ends the line without claiming 100 %

    // The engine's callback; `user` is the ProgressLine.
    static int report(int done, int total, void* user);

private:
    void show(int percent);

    bool shown_;
    bool terminal_;
    double start_ = 0, share_ = 1;
    int percent_ = -1;
    bool open_ = false;
};

}  // namespace kvcut
