// What the engine binding needs of the window during a long engine call:
// a place to show progress. The main window implements it.
#pragma once

class KvProgressSink {
public:
    virtual ~KvProgressSink() = default;
    // done of total; done == total ends the progress display.
    virtual void updateProgress(int done, int total) = 0;
};
