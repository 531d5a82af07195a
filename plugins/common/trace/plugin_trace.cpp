/*
 * Works out the trace path anew on each call and keeps no handle between calls. The single-line
 * functions share writeTrace, which appends; TraceNewSession alone empties the file, so it has to
 * come before the lines of its session. A missing switch, folder or file ends a call silently, and
 * callers get no error back.
 */
#include "plugins/common/trace/plugin_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/os/environment.h"
#include "platform/os/user_folders.h"

namespace {

constexpr const char* kTraceSwitch = "KVTRACE";
constexpr const char* kTraceFileName = "kvtrace.txt";

std::optional<std::string> tracePath() {
    if (!kvos::environmentHas(kTraceSwitch)) return std::nullopt;
    auto documents = kvos::userDocumentsFolder();
    if (!documents) return std::nullopt;
    return *documents + "/" + kTraceFileName;
}

enum class TraceOpen { Append, Empty };

// The trace file, opened only when it is a regular file or absent: never
// through a link (whose target would be emptied or written), never waiting
// on a pipe. Null when it cannot be opened so.
FILE* openTraceFile(const std::string& path, TraceOpen how) {
    // With O_APPEND each write goes to the end of the file as it is at that moment, so another
    // process that has it open does not get its lines overwritten.
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (how == TraceOpen::Append ? O_APPEND : 0);
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Emptied only once it is known to be a regular file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (how == TraceOpen::Empty && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    // fdopen does not truncate in mode "w", which is why ftruncate does the emptying above. Once
    // it succeeds, fclose also closes fd; only after a failure must fd be closed separately.
    FILE* file = fdopen(fd, how == TraceOpen::Append ? "a" : "w");
    if (!file) close(fd);
    return file;
}

// Opens the file, writes the formatted text and closes it; a file that
// cannot be opened loses the line and nothing else happens.
void writeTrace(const char* format, ...) {
    auto path = tracePath();
    if (!path) return;
    FILE* file = openTraceFile(*path, TraceOpen::Append);
    if (!file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
}

// A null pointer for %s is undefined behaviour in printf, so null texts are written as empty ones.
const char* orEmpty(const char* text) { return text ? text : ""; }

// Takes the number after the colon on the first line that starts with the field text. A file that
// cannot be opened, a missing field and a value that is not a number all give 0.
unsigned cpuInfoNumber(const char* field) {
    FILE* in = std::fopen("/proc/cpuinfo", "r");
    if (!in) return 0;
    char line[512];
    unsigned value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, in)) {
        if (std::strncmp(line, field, length) != 0) continue;
        if (const char* colon = std::strchr(line, ':')) value = unsigned(std::strtoul(colon + 1, nullptr, 10));
        break;
    }
    std::fclose(in);
    return value;
}

// The processor architecture numbers support staff know: 9 x86-64, 0 x86.
unsigned processorArchitecture() { return sizeof(void*) == 8 ? 9u : 0u; }

}  // namespace

void TraceNewSession(const char* title) {
    auto path = tracePath();
    if (!path) return;
    FILE* file = openTraceFile(*path, TraceOpen::Empty);
    if (!file) return;
    utsname system{};
    uname(&system);
    // Both stay 0 when the release text does not start with a number; "12.34.5-x" would give 12
    // and 34.
    int major = 0, minor = 0;
    std::sscanf(system.release, "%d.%d", &major, &minor);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const unsigned long lowest = static_cast<unsigned long>(pageSize) & 0xFFFFFFFFul;
    // In a 64-bit process the shift by 17 leaves 0x7fffffffffff, of which the mask keeps
    // 0xffffffff; in a 32-bit process the shift by 1 gives 0x7fffffff.
    const unsigned long highest =
        static_cast<unsigned long>(~uintptr_t(0) >> (sizeof(void*) == 8 ? 17 : 1)) & 0xFFFFFFFFul;
    std::fprintf(file, "%s new session\n", orEmpty(title));
    std::fprintf(file, "System Information:\n");
    std::fprintf(file, "===================\n");
    std::fprintf(file, "OEM ID: %u\n", processorArchitecture());
    std::fprintf(file, "Processor Architecture: %u\n", processorArchitecture());
    std::fprintf(file, "CPU Level: %u\n", cpuInfoNumber("cpu family"));
    // The tab keeps the prefix match away from the "model name" line. Model 158 with stepping 10
    // gives (158 << 8) | 10 = 40458.
    std::fprintf(file, "CPU Revision: %u\n", (cpuInfoNumber("model\t") << 8) | cpuInfoNumber("stepping"));
    std::fprintf(file, "Number of CPUs: %u\n", unsigned(sysconf(_SC_NPROCESSORS_ONLN)));
    std::fprintf(file, "Min Address: %lx\n", lowest);
    std::fprintf(file, "Max Address: %lx\n", highest);
    std::fprintf(file, "Page size: %u\n", unsigned(pageSize));
    std::fprintf(file, "Windows Version: %d.%d\n", major, minor);
    std::fprintf(file, "===================\n");
    std::fclose(file);
}

void TraceInt(const char* text, int value) { writeTrace("%s - %d\n", orEmpty(text), value); }

void TraceText(const char* text, const char* value) { writeTrace("%s - %s\n", orEmpty(text), orEmpty(value)); }

void TraceDouble(const char* text, double value) { writeTrace("%s - %e\n", orEmpty(text), value); }

void TracePointer(const char* text, const void* value) { writeTrace("%s - %p\n", orEmpty(text), value); }

// The pointer size settles the answer for a 64-bit build. A 32-bit one asks the kernel for its
// machine name, and a failed uname counts as no.
bool IsWow64() {
    if (sizeof(void*) == 8) return false;
    utsname system{};
    return uname(&system) == 0 && std::strcmp(system.machine, "x86_64") == 0;
}

bool Is64BitWindows() { return sizeof(void*) == 8 || IsWow64(); }
