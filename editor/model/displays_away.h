// While a step holds a plane of the picture's size for a moment (a compute,
// a trimap file read), the window's display images are let go of, so that
// the step's memory does not come on top of theirs. They come back
// unrendered when the step ends and the caller renders them; a step left by
// an exception has them rendered here.
#pragma once
#include <exception>
#include <functional>
#include <utility>

class DisplaysAway {
public:
    DisplaysAway(const std::function<void()>& letGo, const std::function<void()>& takeBack,
                 std::function<void()> renderWhole)
        : away_(letGo && takeBack),
          takeBack_(takeBack),
          renderWhole_(std::move(renderWhole)),
          exceptionsBefore_(std::uncaught_exceptions()) {
        if (away_) letGo();
    }
    ~DisplaysAway() {
        if (!away_) return;
        takeBack_();
        if (std::uncaught_exceptions() <= exceptionsBefore_) return;
        try {
            renderWhole_();
        } catch (...) {
            // The exception on its way out is the one to report.
        }
    }
    DisplaysAway(const DisplaysAway&) = delete;
    DisplaysAway& operator=(const DisplaysAway&) = delete;

    // The display images come back unrendered: the caller renders them whole.
    bool away() const { return away_; }

private:
    const bool away_;
    const std::function<void()>& takeBack_;
    std::function<void()> renderWhole_;
    const int exceptionsBefore_;
};
