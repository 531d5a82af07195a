// The rows of blocks of a reduction shared out to the worker team. Rows are
// handed out one by one: on a machine whose cores are shared, a worker that
// gets less time takes fewer. A failure in any worker stops the others at
// their next row and is raised again once the team is done.
#pragma once
#include <atomic>
#include <exception>
#include <mutex>

#include "tools/team_rows.h"

namespace kvtools {

class FirstFailure {
public:
    void keep() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        failed_ = true;
    }
    bool failed() const { return failed_; }
    void raise() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};
};

// makeScratch() gives each worker its own working memory (a pointer);
// row(oy, scratch) does the row of blocks oy.
template <typename MakeScratch, typename Row>
void forEachBlockRow(int width, int height, int blockRows, MakeScratch makeScratch, Row row) {
    FirstFailure failure;
#pragma omp parallel if (worthTeam(width, height))
    {
        decltype(makeScratch()) scratch;
        try {
            scratch = makeScratch();
        } catch (...) {
            failure.keep();
        }
#pragma omp for schedule(dynamic)
        for (int oy = 0; oy < blockRows; ++oy) {
            if (!scratch || failure.failed()) continue;
            try {
                row(oy, *scratch);
            } catch (...) {
                failure.keep();
            }
        }
    }
    failure.raise();
}

}  // namespace kvtools
