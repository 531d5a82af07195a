// Times a program's response to one command (a key sent to its window) from
// outside, as cheaply as a poll can be: the shell loops this replaces read
// every thread's counters in bash and took a third of a core during the
// editor's compute, which slowed the engine's threads they were timing.
//
//   kv_process_watch PID COMMAND [ARGUMENTS...]
//
// Runs COMMAND, then polls the program's main thread, which takes the key,
// runs the engine's call with its workers and draws the result: every 2 ms
// until the work has started, every 5 ms after. The program has responded
// at the first poll that finds 1 ms of the main thread's CPU used; its work
// has started once all its threads have used 0.2 s; a poll that finds 1 ms
// or more used is busy, and the work has ended at the last busy poll once
// 0.3 s have passed without one (or 120 s after the key). Prints
//   SENT_US RESPONDED_US ENDED_US OWN_KB
// with times from the clock of bash's EPOCHREALTIME, or "none" when the
// work did not start within 2 s. OWN_KB is the largest anonymous and shared
// memory seen (the resident set less the pages of mapped files).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr long long kBusyUs = 1000;
constexpr long long kStartedUs = 200000;
constexpr long long kQuietUs = 300000;
constexpr long long kStartWithinUs = 2000000;
// A program that never goes quiet (a loop that does not end) is timed to
// here rather than watched for ever.
constexpr long long kLongestWorkUs = 120000000;
constexpr long kBeforeStartNs = 2000000;
constexpr long kAfterStartNs = 5000000;
constexpr int kPollsAStartCheck = 5;
constexpr int kPollsAMemoryRead = 4;

long long nowUs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

void sleepNs(long ns) {
    timespec t{0, ns};
    nanosleep(&t, nullptr);
}

long long readNs(int dir, const char* path) {
    char text[64];
    const int fd = openat(dir, path, O_RDONLY);
    if (fd < 0) return -1;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return -1;
    text[got] = 0;
    return std::strtoll(text, nullptr, 10);
}

// The main thread's CPU time in microseconds, from the scheduler's
// nanosecond count; -1 once the program is gone. One small read: a read of
// every thread's count took 0.15 ms for sixteen threads.
long long mainCpuUs(const std::string& pid) {
    const std::string path = "/proc/" + pid + "/schedstat";
    const long long ns = readNs(AT_FDCWD, path.c_str());
    return ns < 0 ? -1 : ns / 1000;
}

// The CPU time of all the program's threads in microseconds.
long long allCpuUs(const std::string& pid) {
    const std::string tasks = "/proc/" + pid + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    long long ns = 0;
    char path[sizeof(dirent::d_name) + 16];
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::snprintf(path, sizeof path, "%s/schedstat", entry->d_name);
        ns += std::max(readNs(dirfd(dir), path), 0LL);
    }
    closedir(dir);
    return ns / 1000;
}

long long ownKb(const std::string& pid) {
    FILE* f = std::fopen(("/proc/" + pid + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    long long kb = 0, value = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "RssAnon: %lld", &value) == 1 || std::sscanf(line, "RssShmem: %lld", &value) == 1)
            kb += value;
    }
    std::fclose(f);
    return kb;
}

// Reaps the command; one that has not ended 5 s after the watch is killed
// rather than waited for.
void reap(pid_t command) {
    for (int i = 0; i < 500; ++i) {
        if (waitpid(command, nullptr, WNOHANG) != 0) return;
        sleepNs(kAfterStartNs * 2);
    }
    kill(command, SIGKILL);
    waitpid(command, nullptr, 0);
}

pid_t run(char** command) {
    const pid_t child = fork();
    if (child == 0) {
        execvp(command[0], command);
        _exit(127);
    }
    return child;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kv_process_watch PID COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const std::string pid = argv[1];
    const long long allBefore = allCpuUs(pid), mainBefore = mainCpuUs(pid);
    if (allBefore < 0 || mainBefore < 0) {
        std::fprintf(stderr, "kv_process_watch: no process %s\n", pid.c_str());
        return 1;
    }
    long long largest = ownKb(pid);
    const long long sent = nowUs();
    const pid_t command = run(argv + 2);
    long long responded = 0, ended = 0, last = mainBefore;
    bool started = false;
    for (int poll = 1;; ++poll) {
        sleepNs(started ? kAfterStartNs : kBeforeStartNs);
        const long long polled = nowUs(), cpu = mainCpuUs(pid);
        if (cpu < 0) break;
        if (poll % kPollsAMemoryRead == 0) largest = std::max(largest, ownKb(pid));
        if (!responded && cpu - mainBefore >= kBusyUs) responded = polled;
        if (!started) {
            // Every thread's count only now and then: it is the costly read.
            if (poll % kPollsAStartCheck == 0 && allCpuUs(pid) - allBefore >= kStartedUs) {
                started = true;
                ended = polled;
            } else if (polled - sent > kStartWithinUs) {
                break;
            }
        } else if (cpu - last >= kBusyUs) {
            ended = polled;
        } else if (polled - ended > kQuietUs || polled - sent > kLongestWorkUs) {
            break;
        }
        last = cpu;
    }
    if (command > 0) reap(command);
    largest = std::max(largest, ownKb(pid));
    if (!started) {
        std::printf("none\n");
        return 0;
    }
    std::printf("%lld %lld %lld %lld\n", sent, responded, ended, largest);
    return 0;
}
