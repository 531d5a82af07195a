#include "tools/smart_paint.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <opencv2/imgproc.hpp>

#include "compute/compute_entry.h"
#include "compute/marks_restore.h"
#include "compute/phase_common.h"
#include "compute/phases.h"
#include "core/failure_result.h"
#include "core/plane_snapshot.h"
#include "core/progress_stack.h"
#include "core/trace_log.h"
#include "kv_select.h"
#include "tools/clipped_line.h"

namespace kvtools {
namespace {

constexpr float kWindowPerBrush = 1.2f;
// The phases read regionMode: not 0 means a region inside marks they keep.
constexpr int kRegionOnly = 4;
constexpr const char* kUnknownFailureText = "Unknown Engine Error.";

// Int codes pass unchanged; memory and OpenCV failures give the compute's
// text, anything else its own.
constexpr FailureRow kMemoryFailure{ENGINE_ERR_LOGGED, TraceLine::Fixed, kComputeFailureText};
constexpr FailureRow kUnknownFailure{ENGINE_ERR_LOGGED, TraceLine::Fixed, kUnknownFailureText};
constexpr FailureTable kSmartPaintFailures{
    "kvSmartPaintAlphaSmooth",
    {kMemoryFailure, {kResultIsCode}, {kResultIsCode}, kMemoryFailure, kUnknownFailure, kUnknownFailure}};

constexpr int kStrokeRadius = 20;  // thickness 41
constexpr uint8_t kStrokeInBackup = 255;
constexpr int kRegionWidthPerFactor = 100;
constexpr int kMaxStrokeFactor = 30;

const char* recordProblem(const KVPSStructMsk2* rec, int brushSize) {
    auto usable = [](const unsigned char* p, int32_t step, int64_t rowBytes) { return p && step >= rowBytes; };
    if (!rec) return "kvSmartPaintAlphaSmooth: no record\n";
    if (rec->width <= 0 || rec->height <= 0) return "kvSmartPaintAlphaSmooth: picture size not positive\n";
    const int64_t w = rec->width;
    if (!usable(rec->image, rec->imageStep, 4 * w)) return "kvSmartPaintAlphaSmooth: picture plane missing\n";
    if (!usable(rec->trimap, rec->trimapStep, w)) return "kvSmartPaintAlphaSmooth: trimap plane missing\n";
    if (!usable(rec->marksBackup, rec->marksBackupStep, w))
        return "kvSmartPaintAlphaSmooth: marks backup plane missing\n";
    if (rec->roiWidth <= 0 || rec->roiHeight <= 0 || rec->roiX < 0 || rec->roiY < 0 ||
        int64_t(rec->roiX) + rec->roiWidth > w || int64_t(rec->roiY) + rec->roiHeight > rec->height)
        return "kvSmartPaintAlphaSmooth: region outside the picture\n";
    if (brushSize < 0) return "kvSmartPaintAlphaSmooth: negative brush size\n";
    return nullptr;
}

cv::Mat regionOf(unsigned char* plane, int step, const KVPSStructMsk2* rec) {
    return recordRegionView(plane, step, CV_8UC1, rec, rec->roiWidth, rec->roiHeight);
}

// The largest backup byte within k pixels (square window) of each region
// pixel; outside the region counts as 0.
cv::Mat brushedNeighbourhood(const cv::Mat& backup, int k) {
    // Past the region's longer side the window already covers all of it.
    k = std::min(k, std::max(backup.cols, backup.rows));
    cv::Mat nearest;
    const cv::Mat window = cv::Mat::ones(2 * k + 1, 2 * k + 1, CV_8UC1);
    cv::dilate(backup, nearest, window, cv::Point(k, k), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    return nearest;
}

// Marks near a stroke lose their flag; pixels on a stroke keep or gain it.
void releaseNearStrokes(cv::Mat& trimap, const cv::Mat& backup, const cv::Mat& nearest) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < trimap.rows; ++y) {
        uint8_t* t = trimap.ptr<uint8_t>(y);
        const uint8_t* b = backup.ptr<uint8_t>(y);
        const uint8_t* n = nearest.ptr<uint8_t>(y);
        for (int x = 0; x < trimap.cols; ++x) {
            uint8_t v = t[x];
            if (n[x] & 1) v &= 0xFE;
            t[x] = uint8_t(v | (b[x] & 1));
        }
    }
}

void runRegionPhase(KVPSStructMsk2* rec, float smoothing) {
    const int64_t area = int64_t(rec->roiWidth) * rec->roiHeight;
    const ComputePhaseTable& phases = computePhaseTable();
    if (area >= kHiResKDTreeArea) phases.kdTreeHiRes(rec, true, smoothing);
    else phases.originalPyramid(rec, true, smoothing);
}

// Everything after the region growth. The trimap and the backup of the
// region are copied first: every way out of a failure puts both back as
// they were, so no half-smoothed matte and no released mark is left.
int smoothRegion(KVPSStructMsk2* rec, int brushSize, float smoothing) {
    PlaneSnapshot trimapBefore, backupBefore;
    const int32_t regionModeBefore = rec->regionMode;
    auto putBack = [&] {
        trimapBefore.putBack();
        backupBefore.putBack();
        rec->regionMode = regionModeBefore;
    };
    try {
        trimapBefore.take(rec->trimap, rec->trimapStep, rec->roiX, rec->roiY, rec->roiWidth, rec->roiHeight, 1);
        backupBefore.take(rec->marksBackup, rec->marksBackupStep, rec->roiX, rec->roiY, rec->roiWidth, rec->roiHeight,
                          1);
        cv::Mat trimap = regionOf(rec->trimap, rec->trimapStep, rec);
        cv::Mat backup = regionOf(rec->marksBackup, rec->marksBackupStep, rec);
        const cv::Mat nearest = brushedNeighbourhood(backup, smartPaintWindowRadius(brushSize));
        releaseNearStrokes(trimap, backup, nearest);
        trimap.copyTo(backup);
        rec->regionMode = kRegionOnly;
        runRegionPhase(rec, smoothing);
        // The values of the marks come back too, not only their flags: a
        // phase that wrote over a mark must not leave a mark the user never
        // painted.
        recoverBrushInfo(rec);
        decimationFactor = kEntryDecimationFactor;
        return ENGINE_OK;
    } catch (...) {
        putBack();
        decimationFactor = kEntryDecimationFactor;
        return failureResult(kSmartPaintFailures);
    }
}

}  // namespace

int smartPaintWindowRadius(int brushSize) {
    // A brush near INT_MAX would overflow the conversion; the window is held
    // to the region's size where it is used.
    const float radius = float(brushSize) * kWindowPerBrush;
    return radius >= float(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(radius);
}

int drawSmartPaintStrokes(KVPSStructMsk2* rec, int x1, int y1, uint8_t value1, int x2, int y2, int /*spare*/, int x3,
                          int y3, uint8_t value2, int x4, int y4) {
    if (const char* problem = recordProblem(rec, 1)) {
        appendTraceLog(problem);
        return ENGINE_ERR_LOGGED;
    }
    try {
        cv::Mat trimap = regionOf(rec->trimap, rec->trimapStep, rec);
        cv::Mat backup = regionOf(rec->marksBackup, rec->marksBackupStep, rec);
        drawClippedLine(trimap, x1, y1, x2, y2, kStrokeRadius, value1);
        drawClippedLine(trimap, x3, y3, x4, y4, kStrokeRadius, value2);
        drawClippedLine(backup, x1, y1, x2, y2, kStrokeRadius, kStrokeInBackup);
        drawClippedLine(backup, x3, y3, x4, y4, kStrokeRadius, kStrokeInBackup);
    } catch (...) {
        appendTraceLog(kUnknownFailureText);
        return ENGINE_ERR_LOGGED;
    }
    decimationFactor = std::min(rec->roiWidth / kRegionWidthPerFactor, kMaxStrokeFactor);
    return kvSmartPaintAlphaSmooth(rec, 1, 1.0f);
}

}  // namespace kvtools

KV_API int kvSmartPaintAlphaSmooth(KVPSStructMsk2* rec, int brushSize, float smoothing) {
    using namespace kvtools;
    ProgressReporting reporting(rec ? rec->progress : nullptr, rec ? rec->progressUser : nullptr);
    // Checked before anything changes: a refused call leaves the record and
    // the planes as they were.
    if (const char* problem = recordProblem(rec, brushSize)) {
        appendTraceLog(problem);
        return ENGINE_ERR_LOGGED;
    }
    growRecordRegion(rec);
    return smoothRegion(rec, brushSize, smoothing);
}
