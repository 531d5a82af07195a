// KCFMatt::CompFBExtract end to end: identities at settled alpha, input
// refusals, solver failures, progress, and a dense reference solve.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include <opencv2/core.hpp>

#include "cfmatting/fb_extract.h"
#include "cfmatting/kcfmatt.h"
#include "core/progress_stack.h"
#include "platform/sparse/direct_solve.h"
#include "platform/sparse/test_seams.h"
#include "support/recording_progress.h"

namespace {

// The planes are filled one after another from one seeded generator, so they differ from one
// another, while a given size and seed repeat the same bytes on a later call. The upper bound of a
// uniform fill is exclusive, so 256 lets 255 occur.
std::vector<cv::Mat> randomChannels(int rows, int cols, uint32_t seed) {
    cv::RNG rng(seed);
    std::vector<cv::Mat> ch(3);
    for (auto& c : ch) {
        c.create(rows, cols, CV_8UC1);
        rng.fill(c, cv::RNG::UNIFORM, 0, 256);
    }
    return ch;
}

// Copying a vector of cv::Mat copies headers that still share pixels. CompFBExtract writes its
// result into the channels it is given, so an input kept for comparison needs buffers of its own.
std::vector<cv::Mat> cloneAll(const std::vector<cv::Mat>& v) {
    std::vector<cv::Mat> out;
    for (const auto& m : v) out.push_back(m.clone());
    return out;
}

// Size and type are compared first because cv::norm raises an error when they differ. NORM_INF is
// the largest absolute difference, so a result of 0.0 means that no element differs.
bool sameBytes(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    if (a.empty()) return true;
    return cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// The engine reports errors by throwing a C string, which is copied here into a std::string for
// comparison. An exception of another type passes through and fails the calling test.
std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

class CompFBExtractTest : public ::testing::Test {
protected:
    // The progress callback outlives a single test. A test that stops at a failed ASSERT skips its
    // own reset, and the pointer to its local recorder would then still be registered here.
    void SetUp() override { progressStackReset(nullptr, nullptr); }
    // Runs after a failed ASSERT too, so an armed solver fault cannot reach the next test's solve.
    void TearDown() override { kvsparse::injectDirectSolverFaultForTesting(0, 0); }
};

// At alpha 255 F is the picture (truncation may give one less) and B is 0;
// at alpha 0 the other way round.
TEST_F(CompFBExtractTest, SettledAlphaGivesPictureOrZero) {
    struct Case {
        uint8_t alpha;
        uchar background;
        bool expectPicture;
    };
    // Single rows and columns too: their unreachable blocks are all explicit zeros.
    const cv::Size shapes[] = {{11, 9}, {12, 1}, {1, 12}};
    // Background 0 asks for F and 1 for B. The settled layer reproduces the picture and the other
    // one must be exactly 0, with no tolerance.
    const Case cases[] = {{255, 0, true}, {255, 1, false}, {0, 0, false}, {0, 1, true}};
    for (const cv::Size shape : shapes) {
        for (const Case c : cases) {
            const std::vector<cv::Mat> input = randomChannels(shape.height, shape.width, 3);
            std::vector<cv::Mat> ch = cloneAll(input);
            const cv::Mat alpha(shape, CV_8UC1, cv::Scalar(c.alpha));
            ASSERT_EQ(KCFMatt::CompFBExtract(ch, c.background, alpha), 0);
            for (int k = 0; k < 3; ++k) {
                // Walking the pixels through data with one index needs rows without gaps, which
                // create and clone give.
                for (int i = 0; i < int(ch[k].total()); ++i) {
                    const int got = ch[k].data[i];
                    const int in = input[k].data[i];
                    if (c.expectPicture)
                        EXPECT_TRUE(got == in || got == in - 1)
                            << shape << " alpha " << int(c.alpha) << " got " << got << " in " << in;
                    else EXPECT_EQ(got, 0) << shape << " alpha " << int(c.alpha);
                }
            }
        }
    }
}

// A flat alpha of one half has no data term: only the ridge settles F - B.
// The answer must be F = B = picture, never NaN (which would come out 0).
TEST_F(CompFBExtractTest, FlatHalfAlphaGivesThePictureNotNaN) {
    // No byte is exactly one half: 127/255 is about 0.498 and 128/255 about 0.502, so both sides
    // of it are tried.
    for (const uint8_t level : {uint8_t(127), uint8_t(128)}) {
        for (const uchar background : {uchar(0), uchar(1)}) {
            const std::vector<cv::Mat> input = randomChannels(8, 10, 5);
            std::vector<cv::Mat> ch = cloneAll(input);
            // Keep values off 0 so that a NaN would show.
            for (auto& c : ch) c = cv::max(c, 20);
            // Taken after the floor of 20 is applied, because the raised values are what the
            // extraction sees and must give back.
            const std::vector<cv::Mat> expected = cloneAll(ch);
            const cv::Mat alpha(8, 10, CV_8UC1, cv::Scalar(level));
            ASSERT_EQ(KCFMatt::CompFBExtract(ch, background, alpha), 0);
            for (int k = 0; k < 3; ++k) {
                cv::Mat diff;
                // absdiff keeps deviations in both directions. A plain subtraction of bytes would
                // saturate at 0 and hide results that are too bright or too dark, depending on the
                // operand order.
                cv::absdiff(ch[k], expected[k], diff);
                double worst = 0;
                cv::minMaxLoc(diff, nullptr, &worst);
                // A NaN is stored as 0, which is at least 20 away from any expected value here and
                // so far outside this tolerance.
                EXPECT_LE(worst, 2.0) << "level " << int(level) << " background " << int(background);
            }
        }
    }
}

TEST_F(CompFBExtractTest, RefusesBadInputsAndWritesNothing) {
    const std::vector<cv::Mat> three = randomChannels(6, 7, 9);
    const cv::Mat alpha(6, 7, CV_8UC1, cv::Scalar(128));
    const std::string incompatible = "ERROR - KCFMatt::CompFBExtract - Input data incompatible...";
    const std::string not8u = "ERROR - KCFMatt::CompFBExtract - Input image need to be 8U...";
    struct Case {
        const char* name;
        std::vector<cv::Mat> channels;
        cv::Mat alpha;
        std::string text;
    };
    // The valid set is three 8-bit planes of 6 x 7 with a one-channel alpha of the same size. The
    // cases depart from it in one respect at a time, so that one check cannot hide the absence of
    // another.
    std::vector<Case> cases;
    cases.push_back({"two channels", {three[0], three[1]}, alpha, incompatible});
    cases.push_back({"four channels", {three[0], three[1], three[2], three[0].clone()}, alpha, incompatible});
    cases.push_back({"three-channel alpha", three, cv::Mat(6, 7, CV_8UC3, cv::Scalar::all(9)), incompatible});
    cases.push_back({"16-bit channel", {three[0], cv::Mat(6, 7, CV_16UC1, cv::Scalar(3)), three[2]}, alpha, not8u});
    cases.push_back({"smaller alpha", three, cv::Mat(5, 7, CV_8UC1, cv::Scalar(128)), incompatible});
    cases.push_back({"wider alpha", three, cv::Mat(6, 8, CV_8UC1, cv::Scalar(128)), incompatible});
    // Rect takes x, y, width and height: this view keeps the 6 rows but has 5 of the 7 columns.
    // The next case keeps the columns and has 4 rows, so a width and a height mismatch are tried
    // on different channels.
    cases.push_back(
        {"smaller second channel", {three[0], three[1](cv::Rect(0, 0, 5, 6)), three[2]}, alpha, incompatible});
    cases.push_back(
        {"smaller third channel", {three[0], three[1], three[2](cv::Rect(0, 0, 7, 4))}, alpha, incompatible});
    // The sizes agree with one another here, so comparing them finds nothing wrong. The refusal
    // has to come from the planes being empty.
    cases.push_back({"empty",
                     {cv::Mat(0, 0, CV_8UC1), cv::Mat(0, 0, CV_8UC1), cv::Mat(0, 0, CV_8UC1)},
                     cv::Mat(0, 0, CV_8UC1),
                     incompatible});
    for (Case& c : cases) {
        // The cases share the pixels of the same three planes, so each run works on its own clones
        // and cannot alter the input of a later case.
        std::vector<cv::Mat> ch = cloneAll(c.channels);
        const std::vector<cv::Mat> before = cloneAll(ch);
        EXPECT_EQ(thrownText([&] { KCFMatt::CompFBExtract(ch, 0, c.alpha); }), c.text) << c.name;
        for (size_t k = 0; k < ch.size(); ++k) EXPECT_TRUE(sameBytes(ch[k], before[k])) << c.name;
    }
}

// 11N rows beyond 25 bits cannot be transposed: refused before any work.
TEST_F(CompFBExtractTest, RefusesSystemsBeyondTheTransposeLimit) {
    // 33554432 is 2^25. Divided by 11 it truncates to 3050402, and 11 * 3050402 = 33554422 is
    // still below the limit. One more pixel gives 33554433, which is past it. A one-row picture
    // allows exactly this pixel count.
    const int n = 33554432 / 11 + 1;  // the smallest n with 11n >= 2^25
    std::vector<cv::Mat> ch = {cv::Mat(1, n, CV_8UC1, cv::Scalar(40)), cv::Mat(1, n, CV_8UC1, cv::Scalar(50)),
                               cv::Mat(1, n, CV_8UC1, cv::Scalar(60))};
    const cv::Mat alpha(1, n, CV_8UC1, cv::Scalar(128));
    EXPECT_EQ(thrownText([&] { KCFMatt::CompFBExtract(ch, 0, alpha); }),
              "ERROR - KCFMatt::CompFBExtract - scsrMTranspose_m_n_over25bits");
    // The comparison yields a mask that is nonzero where a byte no longer holds its fill value of
    // 40.
    EXPECT_EQ(cv::countNonZero(ch[0] != 40), 0);
}

TEST_F(CompFBExtractTest, SolverFailuresThrowThePhaseTextAndLeaveChannels) {
    struct Case {
        int phase;
        const char* text;
    };
    for (const Case c : {Case{11, "ERROR -  KCFMatt::CompFBExtract - during symbolic factorization"},
                         Case{22, "ERROR -  KCFMatt::CompFBExtract - during numerical factorization"},
                         Case{33, "ERROR -  KCFMatt::CompFBExtract - during solution"}}) {
        std::vector<cv::Mat> ch = randomChannels(5, 6, 11);
        const std::vector<cv::Mat> before = cloneAll(ch);
        cv::Mat alpha(5, 6, CV_8UC1);
        // cv::randu draws from OpenCV's default generator, so these bytes depend on what ran
        // before. Nothing checked below relies on particular alpha values.
        cv::randu(alpha, 0, 256);
        kvsparse::injectDirectSolverFaultForTesting(c.phase, kvsparse::kDirectInternal);
        EXPECT_EQ(thrownText([&] { KCFMatt::CompFBExtract(ch, 0, alpha); }), c.text);
        // Disarmed before the second extraction below, which has to reach a working solver.
        kvsparse::injectDirectSolverFaultForTesting(0, 0);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBytes(ch[k], before[k])) << "phase " << c.phase;
        // The solver is usable again afterwards: nothing was left held.
        EXPECT_EQ(KCFMatt::CompFBExtract(ch, 0, alpha), 0);
    }
}

TEST_F(CompFBExtractTest, ReportsFifteenEqualSteps) {
    RecordingProgress rec;
    progressStackReset(&RecordingProgress::callback, &rec);
    std::vector<cv::Mat> ch = randomChannels(7, 7, 13);
    cv::Mat alpha(7, 7, CV_8UC1);
    cv::randu(alpha, 0, 256);
    ASSERT_EQ(KCFMatt::CompFBExtract(ch, 0, alpha), 0);
    // An ASSERT, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(rec.calls.size(), 15u);
    EXPECT_EQ(rec.calls.front().done, 5000);
    // Fifteen steps of 5000 make 75000. The tolerance of 2 leaves room for rounding as the steps
    // add up.
    EXPECT_NEAR(rec.calls.back().done, 75000, 2);
    // The recorder is a local object, so it is detached before it goes out of scope.
    progressStackReset(nullptr, nullptr);
}

// The three channels' solves run at once when no parallel region encloses
// the call, one after another inside one: the bytes are the same.
TEST_F(CompFBExtractTest, ChannelsSolvedAtOnceEqualOneAfterAnother) {
    const int side = 40;
    cv::Mat alpha(side, side, CV_8UC1);
    cv::RNG rng(23);
    // Before the noise, row 0 is 0 up to column 12, climbs by 12 a column and is clamped to 255
    // from column 34 on. One plane thus holds clear, soft and opaque areas. The noise runs from
    // -20 to 20, as the upper bound is exclusive.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>((x - 12) * 12 + y * 2 + rng.uniform(-20, 21));
    const std::vector<cv::Mat> input = randomChannels(side, side, 29);
    for (const uchar background : {uchar(0), uchar(1)}) {
        std::vector<cv::Mat> atOnce = cloneAll(input), inTurn = cloneAll(input);
        ASSERT_EQ(KCFMatt::CompFBExtract(atOnce, background, alpha), 0);
        // Starts at a value that the check below rejects, so a call that never ran cannot pass.
        int result = -1;
#pragma omp parallel num_threads(2)
        {
#pragma omp single
            // One thread makes the call while the region is still open around it. The result is
            // checked after the region because an ASSERT returns from the function, which is not
            // allowed from inside a parallel block.
            result = KCFMatt::CompFBExtract(inTurn, background, alpha);
        }
        ASSERT_EQ(result, 0);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBytes(atOnce[k], inTurn[k])) << "channel " << k;
    }
}

// The whole chain (transpose, normal matrix, upper triangle, direct solve)
// against a dense double-precision solve of the same least-squares problem.
TEST_F(CompFBExtractTest, MatchesDenseLeastSquares) {
    // 42 pixels give 84 unknowns and 462 equations, small enough for a dense solve.
    const int rows = 6, cols = 7, n = rows * cols;
    cv::Mat alpha(rows, cols, CV_8UC1);
    // Row 0 reads 0, 0, 60, 120, 180, 240, 255: the first value is clamped up from -60 and the
    // last down from 300.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            alpha.at<uint8_t>(y, x) = uint8_t(std::min(255, std::max(0, (x - 1) * 60 + y * 7)));
    const std::vector<cv::Mat> input = randomChannels(rows, cols, 17);

    // The matrix is assembled with the library's own functions, in the order in which they need
    // one another's results. What is independent here is the solve, not the assembly.
    const std::vector<float> a = fbsystem::alphaToUnit(alpha.data, cols, rows, cols);
    const std::vector<float> masks = fbsystem::bandMasks(a.data(), rows, cols);
    const std::vector<float> diffs = fbsystem::maskedDifferences(a.data(), masks.data(), rows, cols);
    fbsystem::Weights w;
    fbsystem::smoothnessWeights(a.data(), masks.data(), diffs.data(), n, w);
    fbsystem::dataWeights(a.data(), n, w);
    const fbsystem::CsrMatrix g = fbsystem::differenceMatrix(masks.data(), rows, cols);
    int info = 0;
    const fbsystem::CsrMatrix sf = fbsystem::weightedRows(w.smoothF.data(), g, info);
    ASSERT_EQ(info, 0);
    const fbsystem::CsrMatrix sb = fbsystem::weightedRows(w.smoothB.data(), g, info);
    ASSERT_EQ(info, 0);
    const fbsystem::CsrMatrix sys = fbsystem::systemMatrix(a.data(), w, sf, sb);
    Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(sys.rows, sys.cols);
    // Row starts and columns count from 1, hence the - 1 on both. Adding instead of assigning
    // would sum entries stored twice for one position.
    for (int r = 0; r < sys.rows; ++r)
        for (int e = sys.rowStart[r] - 1; e < sys.rowStart[r + 1] - 1; ++e)
            dense(r, sys.columns[e] - 1) += sys.values[e];

    for (const uchar background : {uchar(0), uchar(1)}) {
        std::vector<cv::Mat> ch = cloneAll(input);
        ASSERT_EQ(KCFMatt::CompFBExtract(ch, background, alpha), 0);
        for (int k = 0; k < 3; ++k) {
            std::vector<float> chan(n), rhs(11 * n);
            for (int i = 0; i < n; ++i) chan[i] = input[k].data[i];
            // The matrix depends on alpha alone, so one dense copy serves the three channels and
            // just the right-hand side is rebuilt.
            fbsystem::rightHandSide(a.data(), w, chan.data(), n, rhs.data());
            Eigen::VectorXd bvec(11 * n);
            for (int r = 0; r < 11 * n; ++r) bvec[r] = rhs[r];
            // Solves the normal equations A'A x = A'b, whose solution minimises ||A x - b||.
            const Eigen::VectorXd x = (dense.transpose() * dense).ldlt().solve(dense.transpose() * bvec);
            for (int i = 0; i < n; ++i) {
                // F occupies the first n unknowns and B the next n, so pixel 5 of B is x[47]. The
                // clamp matches the range that a byte can hold.
                const double v = std::min(255.0, std::max(0.0, x[(background ? n : 0) + i]));
                // One level of truncation and a little single-precision error.
                EXPECT_NEAR(double(ch[k].data[i]), v, 1.1) << "channel " << k << " pixel " << i;
            }
        }
    }
}

}  // namespace
