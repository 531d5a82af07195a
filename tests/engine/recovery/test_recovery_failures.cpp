// How failures inside the recoveries become result codes, and what the
// colour buffer holds after one.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "cfmatting/recovery_record.h"
#include "core/trace_log.h"
#include "kvivarnel.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "recovery_fixture.h"
#include "synth/synthetic_composite.h"

namespace {

// The mapping takes only a name, so it can learn about the failure only from the exception being
// handled; it has to be called inside the catch block. Code that does not throw gives 1, which
// matches none of the expected failure codes.
int resultOf(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return recoveryFailureResult("test");
    }
    return 1;
}

TEST(RecoveryFailureResult, MapsEachKindOfFailure) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        int expected;
    };
    // Both out-of-memory kinds are also standard exceptions, since cv::Exception derives from
    // std::exception. They have to be told apart before the general case, or they would end as
    // -1000. Thrown ints pass through unchanged.
    const Case cases[] = {
        {"standard out of memory", [] { throw std::bad_alloc(); }, ENGINE_ERR_TOO_LARGE},
        {"OpenCV out of memory", [] { CV_Error(cv::Error::StsNoMem, "no room"); }, ENGINE_ERR_TOO_LARGE},
        {"int from an image class", [] { throw 102; }, 102},
        {"int from the solver", [] { throw 123; }, 123},
        {"text", [] { throw "downSizeNX - out is not allocated"; }, -1000},
        {"other OpenCV failure", [] { CV_Error(cv::Error::StsBadArg, "bad"); }, -1000},
        {"library exception", [] { throw std::runtime_error("cancelled"); }, -1000},
        {"anything else", [] { throw 2.5; }, -1000},
    };
    for (const Case& c : cases) EXPECT_EQ(resultOf(c.raise), c.expected) << c.what;

    clearTraceLog();
    // Only the trace matters here: the caller's name, a separator and the thrown text.
    resultOf([] { throw "ERROR - something failed"; });
    EXPECT_NE(std::string(traceLogText()).find("test - ERROR - something failed"), std::string::npos);
}

class SolverFault : public ::testing::Test {
protected:
    // The injected fault outlives a single call, so it is cleared here as well in case a test ends
    // early and leaves it set for the next one.
    void TearDown() override { kvsparse::injectDirectSolverFaultForTesting(0, 0); }
};

// A failing factorisation ends both recoveries with -1000 and the trace
// text names it; no colour has been written.
TEST_F(SolverFault, FailsWithColoursUntouched) {
    const kvsynth::Composite c = kvsynth::makeComposite(kvsynth::Scene::SoftEdge, 240, 200, 3, 7);
    for (bool grid : {true, false}) {
        rectest::Planes p = rectest::planesOf(c);
        rectest::useTrueAlphaAsMask(p, c);
        const std::vector<uint8_t> before = p.colour;
        KVPSStructMsk2 r = rectest::recordOver(p);
        kvsparse::injectDirectSolverFaultForTesting(22, kvsparse::kDirectZeroPivot);
        clearTraceLog();
        const int result = grid ? kvRecoverDuringComputeOnly(&r) : kvRecoverForegroundCell(&r, false);
        // Cleared before the checks, so the planes of the next turn are prepared without a fault.
        kvsparse::injectDirectSolverFaultForTesting(0, 0);
        EXPECT_EQ(result, -1000) << (grid ? "grid" : "cell");
        // Other failures, such as a refused record, also give -1000. The text shows that this one
        // came from the factorisation.
        EXPECT_NE(std::string(traceLogText()).find("numerical factorization"), std::string::npos);
        EXPECT_EQ(p.colour, before);
    }
}

}  // namespace
