/*
 * Blends new content into a picture in place, weighted by a levelled copy of its matte, so that
 * the picture shows where the matte is high and the content where it is low. One export fits and
 * centres a background; the other turns and scales a layer of the picture's own size. Both find
 * the destination rectangle, clip it to the picture, prepare content and weights in separate
 * buffers, and only then write pixels. The background load also records the picture's centre in
 * two globals that the layer export reads, so it has to run first for layers to be placed about
 * that centre.
 */
#include "tools/composition.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "kv_select.h"
#include "tools/scale_alpha.h"
#include "tools/tool_guard.h"

int compositionCentreX = 0;
int compositionCentreY = 0;

namespace kvtools {
namespace {

// Success is 0 for this export's callback, whereas the layer callback returns 1.
constexpr int kLoaded = 0;  // the background load's success result

struct Area {
    int x0, y0, x1, y1;  // half-open
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// A step of 0 stands for rows packed without padding.
int stepOr(int step, int64_t rowBytes) {
    // Only 0 is replaced; a negative or short step passes through to the later plane checks. The
    // row length arrives in 64 bits because width * 4 can exceed int.
    if (step != 0) return step;
    if (rowBytes > INT32_MAX) throw BadArgument{"row too long"};
    return int(rowBytes);
}

// Levels of the matte over one area, on a private copy. With neither
// feather nor shift the adjustment is per pixel, so the area alone suffices.
cv::Mat levelledMatte(const unsigned char* matte, int step, const Area& a, uint8_t levelHi, uint8_t levelLo) {
    cv::Mat copy(a.height(), a.width(), CV_8UC1);
    for (int y = 0; y < copy.rows; ++y)
        std::copy_n(matte + ptrdiff_t(a.y0 + y) * step + a.x0, copy.cols, copy.ptr<uint8_t>(y));
    // scaleAlphaPlane works in place, which is why the rows were copied first: the caller's matte
    // keeps its bytes and can be levelled again with other settings.
    scaleAlphaPlane(copy.data, int(copy.step), copy.cols, copy.rows, MatteAdjust{levelHi, levelLo, 0.0f, 0}, false);
    return copy;
}

// picture = trunc(picture * w + other * (1 - w)), w = matte / 255, on B, G, R
// of the area; `other` starts at the area's top-left. With onlyWhereContent
// a pixel whose fourth byte in `other` is 0 is left.
void blendArea(unsigned char* picture, int step, const Area& a, const cv::Mat& matte, const cv::Mat& other,
               bool onlyWhereContent) {
    for (int y = 0; y < a.height(); ++y) {
        uint8_t* p = picture + ptrdiff_t(a.y0 + y) * step + ptrdiff_t(a.x0) * 4;
        const uint8_t* o = other.ptr<uint8_t>(y);
        const uint8_t* m = matte.ptr<uint8_t>(y);
        for (int x = 0; x < a.width(); ++x, p += 4, o += 4) {
            // The turned layer is zero-filled outside its content, so a zero fourth byte means
            // nothing was drawn there and the picture must show through instead of turning black.
            if (onlyWhereContent && o[3] == 0) continue;
            const float w = float(m[x]) / 255.0f;
            const float rest = 1.0f - w;
            // Matte 255 keeps the picture and matte 0 takes the other image. With picture 200,
            // other 100 and matte 128, w is about 0.502 and the sum 150.2 is stored as 150. The
            // picture's fourth byte is not written.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(int(float(p[c]) * w + float(o[c]) * rest));
        }
    }
}

// The part of a w x h block placed at (left, top) that lies on the picture.
Area clipToPicture(int64_t left, int64_t top, int w, int h, int width, int height) {
    Area a;
    // Clamping both ends separately collapses a block that misses the picture: left -50 with w 20
    // gives x0 = x1 = 0, which empty() reports. The 64-bit origin keeps left + w from overflowing.
    a.x0 = int(std::clamp<int64_t>(left, 0, width));
    a.y0 = int(std::clamp<int64_t>(top, 0, height));
    a.x1 = int(std::clamp<int64_t>(left + w, 0, width));
    a.y1 = int(std::clamp<int64_t>(top + h, 0, height));
    return a;
}

// Integer part of v + 0.5, at most `limit`; a non-finite or huge v gives
// the limit.
int boxSide(float extent, int limit) {
    const float v = extent + 0.5f;
    // Written as a negation because comparisons with NaN are false, so NaN also takes the limit
    // and never reaches the conversion to int. An extent of 99.7 under a limit of 200 gives 100.
    if (!(v < float(limit))) return limit;
    return std::max(0, int(v));
}

}  // namespace

Placement placeBackground(int width, int height, int bgWidth, int bgHeight) {
    Placement p{0, 0, bgWidth, bgHeight};
    // Once this branch is taken at least one axis is as large as the picture's, so f is at most 1
    // and a background is never enlarged. A 1600 x 900 background behind 800 x 600 gets f = 0.5
    // and becomes 800 x 450. A very thin one can round to 0 on an axis, which the caller sees as
    // an empty area.
    if (!(bgWidth < width && bgHeight < height)) {
        const float f = std::min(float(width) / float(bgWidth), float(height) / float(bgHeight));
        p.width = std::clamp(int(std::nearbyint(float(bgWidth) * f)), 0, width);
        p.height = std::clamp(int(std::nearbyint(float(bgHeight) * f)), 0, height);
    }
    // Uses the same (n - 1) / 2 centre as the recorded composition centre, so both agree for odd
    // and even sizes. For height 450 in 600 the top is 299 - 224 = 75.
    p.left = (width - 1) / 2 - (p.width - 1) / 2;
    p.top = (height - 1) / 2 - (p.height - 1) / 2;
    return p;
}

TurnedLayer turnLayer(int width, int height, double angle, double scale) {
    if (!std::isfinite(angle) || !std::isfinite(scale)) throw BadArgument{"angle or scale not finite"};
    const cv::Mat M = cv::getRotationMatrix2D(cv::Point2f(float(width) * 0.5f, float(height) * 0.5f), angle, scale);
    TurnedLayer t{};
    for (int i = 0; i < 6; ++i) t.map[i] = M.at<double>(i / 3, i % 3);
    const float m[6] = {float(t.map[0]), float(t.map[1]), float(t.map[2]),
                        float(t.map[3]), float(t.map[4]), float(t.map[5])};
    const float cx[4] = {0.0f, float(width), float(width), 0.0f};
    const float cy[4] = {0.0f, 0.0f, float(height), float(height)};
    float xLo = 0, xHi = 0, yLo = 0, yHi = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = m[0] * cx[i] + m[1] * cy[i] + m[2];
        const float y = m[3] * cx[i] + m[4] * cy[i] + m[5];
        // The first corner seeds the bounds; starting from the initial 0 would stretch the box to
        // the origin whenever the turned layer lies away from it.
        xLo = i ? std::min(xLo, x) : x;
        xHi = i ? std::max(xHi, x) : x;
        yLo = i ? std::min(yLo, y) : y;
        yHi = i ? std::max(yHi, y) : y;
    }
    // The box is capped at the picture's size, so a turned layer can lose its outer parts. A 400 x
    // 300 layer turned by 90 degrees spans 300 x 400 and gets a 300 x 300 output.
    t.width = boxSide(xHi - xLo, width);
    t.height = boxSide(yHi - yLo, height);
    // Moves the layer's centre to the centre of the new box. In the 90 degree case the shift is
    // (300 - 400) / 2 = -50, taking centre x from 200 to 150.
    t.map[2] += double(t.width - width) * 0.5;
    t.map[5] += double(t.height - height) * 0.5;
    return t;
}

}  // namespace kvtools

KV_API int kvLoadBackground(unsigned char* picture, int pictureStep, int width, int height, const unsigned char* matte,
                            int matteStep, unsigned char levelHi, unsigned char levelLo,
                            const unsigned char* background, int backgroundStep, int backgroundWidth,
                            int backgroundHeight) {
    using namespace kvtools;
    return runGuarded("kvLoadBackground", [&] {
        if (width < 0 || height < 0) throw BadArgument{"picture size negative"};
        // An empty background has no scale that fits it.
        if (backgroundWidth <= 0 || backgroundHeight <= 0) throw BadArgument{"background size not positive"};
        const int pStep = stepOr(pictureStep, int64_t(width) * 4);
        const int mStep = stepOr(matteStep, width);
        const int bStep = stepOr(backgroundStep, int64_t(backgroundWidth) * 4);
        requirePlane(background, bStep, backgroundWidth, 4);
        if (width > 0 && height > 0) {
            requirePlane(picture, pStep, width, 4);
            requirePlane(matte, mStep, width, 1);
        }

        // Recorded after the argument checks but before the empty-area return, so a load that
        // blends nothing still updates the centre.
        compositionCentreX = (width - 1) / 2;
        compositionCentreY = (height - 1) / 2;
        const Placement p = placeBackground(width, height, backgroundWidth, backgroundHeight);
        const Area a = clipToPicture(p.left, p.top, p.width, p.height, width, height);
        if (a.empty()) return kLoaded;

        const cv::Mat source(backgroundHeight, backgroundWidth, CV_8UC4, const_cast<unsigned char*>(background),
                             size_t(bStep));
        cv::Mat placed = source;
        // `placed` shares the caller's background bytes until here. As the target size differs,
        // resize allocates a new buffer for it and the background is not overwritten; at equal
        // size the bytes are only read.
        if (p.width != backgroundWidth || p.height != backgroundHeight)
            cv::resize(source, placed, cv::Size(p.width, p.height), 0, 0, cv::INTER_LINEAR);
        const cv::Mat weights = levelledMatte(matte, mStep, a, levelHi, levelLo);
        // Every allocation is behind us: the blend itself cannot fail.
        blendArea(picture, pStep, a, weights, placed(cv::Rect(a.x0 - p.left, a.y0 - p.top, a.width(), a.height())),
                  false);
        return kLoaded;
    });
}

KV_API void kvShowImageComposition(unsigned char* picture, int pictureStep, int width, int height,
                                   const unsigned char* matte, int matteStep, unsigned char levelHi,
                                   unsigned char levelLo, const unsigned char* layer, int layerStep, int /*spare1*/,
                                   int /*spare2*/, int offsetX, int offsetY, double angle, double scale) {
    using namespace kvtools;
    runGuarded("kvShowImageComposition", [&] {
        if (width < 0 || height < 0) throw BadArgument{"picture size negative"};
        if (width == 0 || height == 0) return 1;
        const int pStep = stepOr(pictureStep, int64_t(width) * 4);
        const int mStep = stepOr(matteStep, width);
        const int lStep = stepOr(layerStep, int64_t(width) * 4);
        requirePlane(picture, pStep, width, 4);
        requirePlane(matte, mStep, width, 1);
        requirePlane(layer, lStep, width, 4);

        const TurnedLayer t = turnLayer(width, height, angle, scale);
        // A scale of 0 shrinks all corners to one point, so both sides come out as 0 and there is
        // nothing to draw.
        if (t.width <= 0 || t.height <= 0) return 1;
        // With offset 0 the box's centre falls on the recorded one: centre 399 and box width 300
        // give left = 399 - 149 = 250. The sum is 64-bit because the offset is unrestricted.
        const int64_t left = int64_t(offsetX) + compositionCentreX - (t.width - 1) / 2;
        const int64_t top = int64_t(offsetY) + compositionCentreY - (t.height - 1) / 2;
        const Area a = clipToPicture(left, top, t.width, t.height, width, height);
        if (a.empty()) return 1;

        const cv::Mat source(height, width, CV_8UC4, const_cast<unsigned char*>(layer), size_t(lStep));
        const cv::Mat map(2, 3, CV_64F, const_cast<double*>(t.map));
        cv::Mat turned(t.height, t.width, CV_8UC4, cv::Scalar::all(0));
        // The map runs from layer to output; warpAffine inverts it itself as no inverse flag is
        // given. The zero border gives uncovered pixels the zero fourth byte that the blend skips.
        cv::warpAffine(source, turned, map, turned.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        const cv::Mat weights = levelledMatte(matte, mStep, a, levelHi, levelLo);
        // Converts the clipped area to positions in the turned layer: with left = -30 the area
        // starts at picture column 0, which is layer column 30.
        const cv::Rect inTurned(int(a.x0 - left), int(a.y0 - top), a.width(), a.height());
        blendArea(picture, pStep, a, weights, turned(inTurned), true);
        return 1;
    });
}
