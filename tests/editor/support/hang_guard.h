// Ends the test program with a message when a step does not return within
// its bound: a step that hangs fails instead of stalling the whole run.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class HangGuard {
public:
    HangGuard(std::string what, std::chrono::seconds bound) : what_(std::move(what)) {
        watcher_ = std::thread([this, bound] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_.wait_for(lock, bound, [this] { return finished_; })) {
                std::fprintf(stderr, "FAIL! %s did not return within %lld s\n", what_.c_str(),
                             static_cast<long long>(bound.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    }
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watcher_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watcher_;
};
