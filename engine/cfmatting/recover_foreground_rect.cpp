/*
 * Recovers foreground colours for one rectangle by solving on a small copy and carrying the result
 * back to full size. The rectangle is first grown, then picture and mask views of it are shrunk
 * until the longer side is at most 80 pixels, solved by KCFMatt and enlarged again. Detail lost in
 * the reduction is added next, settled pixels get the picture's bytes back, and the margins are
 * faded into the colour buffer. That buffer's pixels are touched only in the last step, so a throw
 * before it leaves them unchanged. The geometry and the fade are callable separately, which lets
 * recoverCellsInOrder estimate in parallel and write in order.
 */
#include "cfmatting/recover_foreground_rect.h"

#include <algorithm>
#include <vector>

#include "cfmatting/kcfmatt.h"
#include "core/resize_nx.h"
#include "platform/primitives/resize_sqr_pixel.h"

namespace {

const char* const kBadInputText = "ERROR - recoverForegroundRect - Input data incompatible...";
// The extraction reported a failed sparse product: the rectangle is left as
// it was and the caller sees a failure instead of stale colours.
const char* const kExtractionFailedText = "ERROR - recoverForegroundRect - foreground extraction failed";

// Rounds up for a >= 0 and b > 0 without forming a + b - 1, which could overflow: 80 / 80 gives 1,
// 81 / 80 gives 2.
int ceilDiv(int a, int b) { return a / b + (a % b != 0 ? 1 : 0); }

void checkInputs(const cv::Rect& rect, const cv::Mat& image, const cv::Mat& alpha, const cv::Mat& colour) {
    const bool types = image.type() == CV_8UC4 && colour.type() == CV_8UC4 && alpha.type() == CV_8UC1;
    const bool sizes = image.size() == alpha.size() && image.size() == colour.size();
    const bool inside = rect.width >= 1 && rect.height >= 1 && rect.x >= 0 && rect.y >= 0 &&
                        rect.x + rect.width <= image.cols && rect.y + rect.height <= image.rows;
    // The text is thrown as a plain const char*, so a handler for std::exception does not catch
    // it.
    if (!types || !sizes || !inside || image.dims != 2) throw kBadInputText;
}

cv::Mat resizedTo(const cv::Mat& in, int rows, int cols) {
    cv::Mat out(rows, cols, in.type(), cv::Scalar::all(0));
    resizeNX(in, out, 0, 0, kvp::kInterCubic);
    return out;
}

// fg += 0.618 * (picture - its reduced-and-enlarged copy), in double, truncated.
void addDetail(cv::Mat& fg, const cv::Mat& image, const cv::Mat& enlarged) {
    for (int y = 0; y < fg.rows; ++y) {
        uint8_t* f = fg.ptr<uint8_t>(y);
        const uint8_t* im = image.ptr<uint8_t>(y);
        const uint8_t* en = enlarged.ptr<uint8_t>(y);
        for (int x = 0; x < fg.cols; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int e = 4 * x + c;
                const double v = f[e] + fgrect::kDetailWeight * (double(im[e]) - double(en[e]));
                // The clamp has to precede the cast, because a value outside 0 to 255 would wrap
                // in a byte. With f = 100, picture 120 and enlarged copy 110, v is 106.18 and 106
                // is stored.
                f[e] = static_cast<uint8_t>(int(std::min(255.0, std::max(0.0, v))));
            }
        }
    }
}

// Alpha bytes 5 and 251 themselves still count as unsettled and keep the recovered colour. The
// fourth byte is copied too, but crossFadeAndWrite drops it.
void keepPictureWhereSettled(cv::Mat& fg, const cv::Mat& image, const cv::Mat& alpha) {
    for (int y = 0; y < fg.rows; ++y) {
        uint8_t* f = fg.ptr<uint8_t>(y);
        const uint8_t* im = image.ptr<uint8_t>(y);
        const uint8_t* a = alpha.ptr<uint8_t>(y);
        for (int x = 0; x < fg.cols; ++x) {
            if (a[x] > fgrect::kOpaqueAbove || a[x] < fgrect::kClearBelow) std::copy_n(im + 4 * x, 4, f + 4 * x);
        }
    }
}

}  // namespace

namespace fgrect {

// A 100 x 100 rectangle at (0, 50) in a 500 x 500 picture grows by 20 a side to 120 x 140 at (0,
// 30). The factor is ceil(140 / 80) = 2, the reduced size 60 x 70, and the margins are left 0 and
// 20 on the other three sides.
Geometry computeGeometry(const cv::Rect& rect, int cols, int rows) {
    Geometry g;
    const int dx = int(kGrowth * rect.width);
    const int dy = int(kGrowth * rect.height);
    const int x0 = std::max(0, rect.x - dx);
    const int y0 = std::max(0, rect.y - dy);
    g.grown =
        cv::Rect(x0, y0, std::min(cols, rect.x + rect.width + dx) - x0, std::min(rows, rect.y + rect.height + dy) - y0);
    // One factor serves both sides, so the proportions survive up to rounding.
    g.factor = ceilDiv(std::max(g.grown.width, g.grown.height), kMaxSolveSide);
    g.reducedWidth = ceilDiv(g.grown.width, g.factor);
    g.reducedHeight = ceilDiv(g.grown.height, g.factor);
    // Margins are measured from the clipped rectangle, so a side cut off at the picture's border
    // fades over fewer pixels, or none.
    g.left = std::max(0, rect.x - x0);
    g.right = std::max(0, g.grown.width - rect.width - g.left);
    g.top = std::max(0, rect.y - y0);
    g.bottom = std::max(0, g.grown.height - rect.height - g.top);
    return g;
}

// For s = 3 the ramp is 0.25, 0.5, 0.75: neither 0 nor 1 occurs, so both colours count in every
// margin pixel. With s = 0 nothing is written.
void fillRamp(int s, float* ramp) {
    const float step = 1.0f / float(s + 1);
    for (int j = 0; j < s; ++j) ramp[j] = float(j + 1) * step;
}

namespace {

uint8_t truncateToByte(float v) {
    // The negated test also sends NaN to 0, which a plain v <= 0 would let through to the cast.
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

// Blends the first three bytes of f with old, in single precision. The
// weights are passed as each margin forms them (w or 1 - w), since
// 1 - (1 - w) need not give back w exactly.
inline void blendPixel(uint8_t* f, const uint8_t* old, float wFg, float wOld) {
    for (int c = 0; c < 3; ++c) f[c] = truncateToByte(float(f[c]) * wFg + float(old[c]) * wOld);
}

// The weight of the new colours rises from 1/(s+1) at the grown edge to
// s/(s+1) next to the requested rectangle; corners see a column margin
// first and then a row margin that works on its result.
void crossFadeMargins(cv::Mat& fg, const cv::Mat& old, const Geometry& g) {
    const int widest = std::max({g.left, g.right, g.top, g.bottom});
    if (widest == 0) return;
    // One buffer, sized for the widest margin, is refilled before each side is blended.
    std::vector<float> ramp(widest);
    const int w = fg.cols, h = fg.rows;

    fillRamp(g.left, ramp.data());
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < g.left; ++j)
            blendPixel(fg.ptr<uint8_t>(y) + 4 * j, old.ptr<uint8_t>(y) + 4 * j, ramp[j], 1.0f - ramp[j]);

    // Here and at the bottom j runs outwards, so the ramp weights the old colours: with a margin
    // of 3 the new colours get 0.75, 0.5, 0.25 towards the edge.
    fillRamp(g.right, ramp.data());
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < g.right; ++j) {
            const int x = w - g.right + j;
            blendPixel(fg.ptr<uint8_t>(y) + 4 * x, old.ptr<uint8_t>(y) + 4 * x, 1.0f - ramp[j], ramp[j]);
        }

    fillRamp(g.top, ramp.data());
    for (int j = 0; j < g.top; ++j)
        for (int x = 0; x < w; ++x)
            blendPixel(fg.ptr<uint8_t>(j) + 4 * x, old.ptr<uint8_t>(j) + 4 * x, ramp[j], 1.0f - ramp[j]);

    fillRamp(g.bottom, ramp.data());
    for (int j = 0; j < g.bottom; ++j) {
        const int y = h - g.bottom + j;
        for (int x = 0; x < w; ++x)
            blendPixel(fg.ptr<uint8_t>(y) + 4 * x, old.ptr<uint8_t>(y) + 4 * x, 1.0f - ramp[j], ramp[j]);
    }
}

}  // namespace

void crossFadeAndWrite(cv::Mat& fg, cv::Mat& colourView, const Geometry& g) {
    // The fade needs the buffer's old content, so it must finish before the copy below overwrites
    // it. It changes fg in place.
    crossFadeMargins(fg, colourView, g);
    // The host reads the fourth byte of the colour buffer, and no step gives
    // the recovered pixels one: keep what the buffer held.
    for (int y = 0; y < fg.rows; ++y) {
        const uint8_t* f = fg.ptr<uint8_t>(y);
        uint8_t* c = colourView.ptr<uint8_t>(y);
        for (int x = 0; x < fg.cols; ++x) std::copy_n(f + 4 * x, 3, c + 4 * x);
    }
}

}  // namespace fgrect

int recoverForegroundRect(cv::Rect rect, const cv::Mat& image, const cv::Mat& alpha, cv::Mat& colour) {
    checkInputs(rect, image, alpha, colour);
    const fgrect::Geometry g = fgrect::computeGeometry(rect, image.cols, image.rows);

    // These are headers over the callers' memory, not copies; writing through colourView changes
    // colour itself.
    const cv::Mat imageView = image(g.grown);
    const cv::Mat alphaView = alpha(g.grown);
    cv::Mat colourView = colour(g.grown);

    const bool reduced = g.factor > 1;
    const cv::Mat smallImage = reduced ? resizedTo(imageView, g.reducedHeight, g.reducedWidth) : imageView;
    const cv::Mat smallAlpha = reduced ? resizedTo(alphaView, g.reducedHeight, g.reducedWidth) : alphaView;

    std::vector<cv::Mat> channels(3);
    for (int c = 0; c < 3; ++c) cv::extractChannel(smallImage, channels[c], c);

    KCFMatt solver;
    // The channels are input and output at once: the picture goes in and the recovered colours are
    // read back from them. Without reduction smallAlpha still points at the caller's mask, so the
    // solver is handed a copy.
    if (solver.CompFBExtract(channels, 0, smallAlpha.clone()) != 0) throw kExtractionFailedText;

    cv::Mat smallFg(g.reducedHeight, g.reducedWidth, CV_8UC4, cv::Scalar::all(0));
    for (int c = 0; c < 3; ++c) cv::insertChannel(channels[c], smallFg, c);

    cv::Mat fg = reduced ? resizedTo(smallFg, g.grown.height, g.grown.width) : smallFg;
    // The picture goes through the same shrinking and enlarging as the colours, so its difference
    // from the original is the detail they lost. At factor 1 nothing was lost.
    if (reduced) addDetail(fg, imageView, resizedTo(smallImage, g.grown.height, g.grown.width));

    // This follows the detail step so that settled pixels end as exact picture bytes; those in a
    // margin are still faded afterwards.
    keepPictureWhereSettled(fg, imageView, alphaView);
    fgrect::crossFadeAndWrite(fg, colourView, g);
    return 1;
}
