// The one place where a failure caught at an export's boundary becomes the
// export's result code and trace line. Every export names its own table,
// because the exports' contracts give different codes for the same failure
// (memory exhaustion is -6 for the compute, -1 for a recovery, -1000 for
// the host image conversion); the telling apart of failures is shared.
#pragma once
#include <cstdint>

// Raised for an argument an export cannot work on.
struct RefusedArgument {
    const char* what;
};

enum class FailureKind : uint8_t {
    OutOfMemory,    // std::bad_alloc, or a matrix-library exhaustion
    ImageAlloc,     // the int code 102
    IntCode,        // any other int code
    MatrixLibrary,  // any other matrix-library exception
    Text,           // a text or a refused argument
    Other,          // anything else
};
constexpr int kFailureKinds = 6;

enum class TraceLine : uint8_t {
    None,   // nothing is appended
    Fixed,  // the row's text, as it is
    Own,    // the failure's own text, as it is
    Named,  // "<export> - <the failure's own text>\n"
};

// What one kind of failure gives. Two results are worked out from the int
// code raised: kResultIsCode gives it unchanged, kResultIsCodeLess1000
// gives it less 1000.
struct FailureRow {
    int result;
    TraceLine trace = TraceLine::None;
    const char* text = nullptr;
};
constexpr int kResultIsCode = INT32_MIN;
constexpr int kResultIsCodeLess1000 = INT32_MIN + 1;

struct FailureTable {
    const char* exportName;
    FailureRow rows[kFailureKinds];  // in the order of FailureKind
};

// Call only inside a catch block: the result the table gives for the failure
// being handled, its trace line appended. Never throws and never allocates.
int failureResult(const FailureTable& table) noexcept;
