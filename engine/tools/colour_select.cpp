/*
 * Paints two kinds of brush stroke into the trimap of a record, working only inside the stroke's
 * box. Both exports check their arguments, limit the radius, then derive the box and from it a
 * box-sized stroke mask, so mask pixel (0, 0) is plane pixel (left, top). One brush projects
 * stroke colours onto the line between two reference colours and turns local extremes of that
 * estimate into marks. The other marks stroke pixels close to an anchor colour and passes over
 * existing marks. Marks are odd bytes, and both brushes write only odd values.
 */
#include "tools/colour_select.h"

#include <algorithm>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "platform/primitives/rounding.h"
#include "tools/clipped_line.h"
#include "tools/tool_guard.h"

namespace kvtools {
namespace {

// cv::line refuses thicker strokes than this.
constexpr int kMaxLineThickness = 32767;
// A stroke is 2 * radius + 1 thick, so the largest radius is 16383: 2 * 16383 + 1 = 32767.
constexpr int kMaxRadius = (kMaxLineThickness - 1) / 2;

constexpr uint8_t kStrokeInk = 255;
constexpr uint8_t kMarkKeep = 255;
constexpr uint8_t kMarkCut = 1;

// Planes B, G, R, A; colour arguments R, G, B.
constexpr int kBlue = 0, kGreen = 1, kRed = 2;

// The low bit separates marks from computed alpha: 1 and 255 are odd and count as marks, 128 does
// not.
bool isUserMark(uint8_t v) { return (v & 1) != 0; }

// The estimate's constant part for one pair of reference colours.
class ForegroundModel {
public:
    // Stores what does not depend on the pixel, so one model serves a whole stroke. norm2_ stays
    // exactly 0 only when the two colours are equal, which estimate() tests before dividing.
    ForegroundModel(const uint8_t* fgRGB, const uint8_t* bgRGB) {
        for (int c = 0; c < 3; ++c) {
            bg_[c] = unit(bgRGB[c]);
            dir_[c] = unit(fgRGB[c]) - bg_[c];
            norm2_ += dir_[c] * dir_[c];
        }
    }

    uint8_t estimate(uint8_t r, uint8_t g, uint8_t b) const {
        // Equal references leave no direction to project on: all foreground.
        if (norm2_ == 0.0f) return 255;
        const float p[3] = {unit(r), unit(g), unit(b)};
        float dot = 0.0f;
        for (int c = 0; c < 3; ++c) dot += (p[c] - bg_[c]) * dir_[c];
        // Colours beyond either reference are held at that end. With fg (200, 0, 0) and bg (100,
        // 0, 0), pixel (120, 80, 0) gives t = 0.2 and the result 51; its green plays no part
        // because the references do not differ there.
        const float t = std::clamp(dot / norm2_, 0.0f, 1.0f);
        return kvp::roundSaturate<uint8_t>(t * 255.0f);
    }

private:
    static float unit(uint8_t v) { return float(v) / 255.0f; }

    float bg_[3] = {};
    float dir_[3] = {};
    float norm2_ = 0.0f;
};

// The offset is formed in ptrdiff_t because row times step can exceed int on a large plane.
// Coordinates are not checked here; callers pass positions inside the clamped box.
const uint8_t* pixelAt(const KVPSStructMsk2* rec, int x, int y) {
    return rec->image + ptrdiff_t(y) * rec->imageStep + ptrdiff_t(x) * 4;
}

uint8_t* trimapAt(KVPSStructMsk2* rec, int x, int y) { return rec->trimap + ptrdiff_t(y) * rec->trimapStep + x; }

void requireBrushRecord(const KVPSStructMsk2* rec) {
    if (!rec) throw BadArgument{"no record"};
    requirePlane(rec->image, rec->imageStep, rec->width, 4);
    requirePlane(rec->trimap, rec->trimapStep, rec->width, 1);
}

// Stroke pixels take the estimate; the rest of the map keeps the trimap's
// bytes, which the extremum test then sees as neighbours.
cv::Mat estimateMap(const KVPSStructMsk2* rec, const StrokeBox& box, const cv::Mat& stroke) {
    const ForegroundModel model(rec->fgRefColour, rec->bgRefColour);
    cv::Mat map(box.height(), box.width(), CV_8UC1);
    for (int y = 0; y < map.rows; ++y) {
        const uint8_t* t = rec->trimap + ptrdiff_t(box.top + y) * rec->trimapStep + box.left;
        const uint8_t* s = stroke.ptr<uint8_t>(y);
        uint8_t* m = map.ptr<uint8_t>(y);
        for (int x = 0; x < map.cols; ++x) {
            if (!s[x]) {
                m[x] = t[x];
                continue;
            }
            const uint8_t* p = pixelAt(rec, box.left + x, box.top + y);
            m[x] = model.estimate(p[kRed], p[kGreen], p[kBlue]);
        }
    }
    return map;
}

// Where a stroke pixel's estimate is the lowest or highest of its 3 x 3
// neighbourhood (clipped to the box), it becomes a mark fixing that alpha.
void markLocalExtremes(KVPSStructMsk2* rec, const StrokeBox& box, const cv::Mat& stroke, const cv::Mat& map) {
    // Comparisons read `map` while marks go to the trimap, so a mark written for one pixel cannot
    // influence the test of the next.
    const int w = map.cols, h = map.rows;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = stroke.ptr<uint8_t>(y);
        const uint8_t* m = map.ptr<uint8_t>(y);
        uint8_t* t = trimapAt(rec, box.left, box.top + y);
        const int y0 = std::max(0, y - 1), y1 = std::min(h - 1, y + 1);
        for (int x = 0; x < w; ++x) {
            if (!s[x]) continue;
            const int x0 = std::max(0, x - 1), x1 = std::min(w - 1, x + 1);
            uint8_t lo = 255, hi = 0;
            for (int yy = y0; yy <= y1; ++yy) {
                const uint8_t* r = map.ptr<uint8_t>(yy);
                for (int xx = x0; xx <= x1; ++xx) {
                    lo = std::min(lo, r[xx]);
                    hi = std::max(hi, r[xx]);
                }
            }
            // Setting the low bit makes the estimate a mark: 200 is stored as 201, and 201 stays
            // 201. In a flat neighbourhood lo equals hi, so the pixel qualifies. A mark already
            // under the stroke is not exempt here.
            if (m[x] == lo || m[x] == hi) t[x] = uint8_t(m[x] | 1);
        }
    }
}

}  // namespace

int usefulRadius(int radius, int width, int height) {
    // The sum is taken in 64 bits since two large sizes could overflow int. For a 100 x 50 plane a
    // radius of 1000 becomes 150.
    const int64_t reach = int64_t(std::max(width, 0)) + std::max(height, 0);
    return int(std::min<int64_t>({int64_t(radius), reach, int64_t(kMaxRadius)}));
}

StrokeBox strokeBox(int x1, int y1, int x2, int y2, int radius, int width, int height) {
    // The size must be positive: with 0 the upper bound would be -1, below the lower bound, which
    // std::clamp does not allow. Both exports return before this point for an empty plane.
    auto clampTo = [](int64_t v, int size) { return int(std::clamp<int64_t>(v, 0, int64_t(size) - 1)); };
    StrokeBox b;
    // Widened before the radius is applied, so extreme end points cannot overflow. With x 3 and
    // 10, radius 5 and width 12, the raw range -2..15 becomes 0..11.
    b.left = clampTo(int64_t(std::min(x1, x2)) - radius, width);
    b.right = clampTo(int64_t(std::max(x1, x2)) + radius, width);
    b.top = clampTo(int64_t(std::min(y1, y2)) - radius, height);
    b.bottom = clampTo(int64_t(std::max(y1, y2)) + radius, height);
    return b;
}

cv::Mat strokeMask(const StrokeBox& box, int x1, int y1, int x2, int y2, int radius, uint8_t background, uint8_t ink) {
    cv::Mat mask(box.height(), box.width(), CV_8UC1, cv::Scalar(background));
    // End points may lie outside the box, even at negative positions, because the box was clamped
    // and they were not. The 64-bit differences keep distant points exact.
    drawClippedLine(mask, int64_t(x1) - box.left, int64_t(y1) - box.top, int64_t(x2) - box.left, int64_t(y2) - box.top,
                    radius, ink);
    return mask;
}

uint8_t foregroundEstimate(const uint8_t* pixelRGB, const uint8_t* fgRGB, const uint8_t* bgRGB) {
    return ForegroundModel(fgRGB, bgRGB).estimate(pixelRGB[0], pixelRGB[1], pixelRGB[2]);
}

}  // namespace kvtools

KV_API int kvHairSelect(KVPSStructMsk2* rec, int x1, int y1, int x2, int y2, int radius) {
    using namespace kvtools;
    return runGuarded("kvHairSelect", [&] {
        if (!rec) throw BadArgument{"no record"};
        const int W = rec->width, H = rec->height;
        // An end point off the plane is a successful no-op, decided before the planes are checked.
        // It also covers an empty plane, where no coordinate can be below the size.
        if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 || x1 >= W || x2 >= W || y1 >= H || y2 >= H) return 1;
        requireBrushRecord(rec);
        if (!rec->fgRefColour || !rec->bgRefColour) throw BadArgument{"no reference colour"};
        if (radius < 0) throw BadArgument{"negative radius"};
        const int r = usefulRadius(radius, W, H);
        const StrokeBox box = strokeBox(x1, y1, x2, y2, r, W, H);
        const cv::Mat stroke = strokeMask(box, x1, y1, x2, y2, r, 0, kStrokeInk);
        // Every working plane exists before the trimap is touched, so a
        // failure leaves it unchanged.
        const cv::Mat map = estimateMap(rec, box, stroke);
        markLocalExtremes(rec, box, stroke, map);
        return 1;
    });
}

KV_API int kvColorRangeSelect(KVPSStructMsk2* rec, int x1, int y1, int x2, int y2, int radius,
                              const unsigned char* anchor, int tolerance, bool keep) {
    using namespace kvtools;
    return runGuarded("kvColorRangeSelect", [&] {
        if (!rec) throw BadArgument{"no record"};
        const int W = rec->width, H = rec->height;
        if (W <= 0 || H <= 0 || tolerance <= 0) return 1;
        requireBrushRecord(rec);
        if (!anchor) throw BadArgument{"no anchor colour"};
        if (radius < 0) throw BadArgument{"negative radius"};
        const int r = usefulRadius(radius, W, H);
        const StrokeBox box = strokeBox(x1, y1, x2, y2, r, W, H);
        // The mask is inverted compared with the other brush: background 255 and ink 0, so zero
        // means inside the stroke.
        const cv::Mat plane = strokeMask(box, x1, y1, x2, y2, r, 255, 0);
        // Comparing squared distances avoids a square root, and the square of an int always fits
        // in 64 bits.
        const int64_t limit = int64_t(tolerance) * tolerance;
        const uint8_t mark = keep ? kMarkKeep : kMarkCut;
        for (int y = 0; y < plane.rows; ++y) {
            const uint8_t* s = plane.ptr<uint8_t>(y);
            uint8_t* t = trimapAt(rec, box.left, box.top + y);
            for (int x = 0; x < plane.cols; ++x) {
                if (s[x] != 0 || isUserMark(t[x])) continue;
                const uint8_t* p = pixelAt(rec, box.left + x, box.top + y);
                // The anchor is ordered R, G, B while the pixel is B, G, R, hence the crossed
                // indices.
                const int dB = int(p[kBlue]) - anchor[2];
                const int dG = int(p[kGreen]) - anchor[1];
                const int dR = int(p[kRed]) - anchor[0];
                // The test is strict. At tolerance 10 the limit is 100: differences 6, 8, 0 sum to
                // exactly 100 and leave the pixel alone, while 6, 7, 0 give 85 and mark it. The
                // sum is at most 3 * 255 * 255 = 195075, well inside int.
                if (int64_t(dB * dB + dG * dG + dR * dR) < limit) t[x] = mark;
            }
        }
        return 1;
    });
}
