/*
 * Turns a synthetic composite into row-strided planes, runs slow one-cell-at-a-time colour
 * recoveries on them, and measures the colour error left in the band. A test fills the planes, may
 * put the true alpha in place of the computed marks, then points a record at them or hands a copy
 * to a reference. Both references solve a cell only if it holds partial pixels, and write into the
 * caller's colour plane. Tests compare the results byte for byte, so cell order, thresholds and
 * truncation all matter.
 */
#include "recovery_fixture.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "cfmatting/recover_foreground_rect.h"
#include "core/progress_stack.h"
#include "core/resize_nx.h"

namespace rectest {
namespace {

constexpr int kKitCubic = 4;

int countPartial(const cv::Mat& m) {
    int n = 0;
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const int v = m.at<uint8_t>(y, x);
            // Partial means 6 to 249: 5 and 250 already count as settled.
            n += v > 5 && v <= 249;
        }
    return n;
}

// Takes rows before columns, the reverse of cv::Size.
cv::Mat resized(const cv::Mat& in, int rows, int cols) {
    cv::Mat out(rows, cols, in.type(), cv::Scalar::all(0));
    resizeNX(in, out, 0, 0, kKitCubic);
    return out;
}

}  // namespace

Planes planesOf(const kvsynth::Composite& c, int padding) {
    Planes p;
    p.width = c.width;
    p.height = c.height;
    p.imageStep = c.width * 4 + padding;
    p.trimapStep = c.width + padding;
    p.colourStep = c.width * 4 + padding;
    // Rows are copied without their padding, so the extra bytes keep 77 and a stray write there
    // shows up in a whole-buffer comparison.
    p.image.assign(size_t(p.imageStep) * c.height, 77);
    p.trimap.assign(size_t(p.trimapStep) * c.height, 77);
    p.colour.assign(size_t(p.colourStep) * c.height, 77);
    for (int y = 0; y < c.height; ++y) {
        std::copy_n(&c.bgra[size_t(y) * c.width * 4], c.width * 4, &p.image[size_t(y) * p.imageStep]);
        std::copy_n(&c.bgra[size_t(y) * c.width * 4], c.width * 4, &p.colour[size_t(y) * p.colourStep]);
        std::copy_n(&c.trimap[size_t(y) * c.width], c.width, &p.trimap[size_t(y) * p.trimapStep]);
    }
    return p;
}

void useTrueAlphaAsMask(Planes& p, const kvsynth::Composite& c) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const size_t i = size_t(y) * c.width + x;
            uint8_t& m = p.trimap[size_t(y) * p.trimapStep + x];
            // Clearing bit 0 turns 201 into 200 and 255 into 254, so a computed pixel never reads
            // as the mark 255.
            if (c.trimap[i] == kvsynth::kCompute) m = uint8_t(c.alpha[i] & 0xFE);
        }
}

// The record borrows the planes' buffers, so p must outlive it and its vectors must not be
// reallocated meanwhile.
KVPSStructMsk2 recordOver(Planes& p, bool packed) {
    KVPSStructMsk2 r{};
    r.image = p.image.data();
    r.trimap = p.trimap.data();
    r.colour = p.colour.data();
    r.imageStep = packed ? 0 : p.imageStep;
    r.trimapStep = packed ? 0 : p.trimapStep;
    r.colourStep = packed ? 0 : p.colourStep;
    r.width = p.width;
    r.height = p.height;
    return r;
}

int referenceGridRecovery(cv::Mat image, cv::Mat trimap, cv::Mat colour, ProgressFn progress, void* user) {
    progressStackReset(progress, user);
    const int w = image.cols, h = image.rows;
    const int m = std::max(w, h);
    // The cell side grows with the longer picture side: 240 gives 100, 2309 gives 200, and from
    // 6000 on it stays 600.
    const int s = std::min(100 * (m / 1200 + 1), 600);
    // Every cell weighs the same, so the reports never pass the total.
    int cellCount = 0;
    // Must step exactly as the walk below. A remainder shorter than a cell and a quarter becomes
    // one last cell: with s = 100, a width of 240 splits into 100, 100, 40, but 220 into 100, 120.
    for (int y = 0; y < h; y += h < y + s + s / 4 ? h - y : s)
        for (int x = 0; x < w; x += w < x + s + s / 4 ? w - x : s) ++cellCount;
    const float g = 1.0f / float(cellCount);
    for (int y = 0; y < h;) {
        const int ch = h < y + s + s / 4 ? h - y : s;
        for (int x = 0; x < w;) {
            const int cw = w < x + s + s / 4 ? w - x : s;
            const cv::Rect cell(x, y, cw, ch);
            progressStackPush(g);
            // Cells run row by row because colour may share memory with image, and a later cell
            // then reads what earlier ones wrote. The push and pop stay outside this test so that
            // a skipped cell still takes its share.
            if (countPartial(trimap(cell)) != 0) recoverForegroundRect(cell, image, trimap, colour);
            progressStackPop();
            x += cw;
        }
        y += ch;
    }
    if (progress && user) progress(1000000, 1000000, user);
    return 1;
}

void referenceCellRecovery(Planes& p) {
    const int w = p.width, h = p.height;
    // q is the reduced height and pw the reduced width. A side under 6 would floor to 0, so
    // callers need at least 6 pixels each way.
    const int q = int(std::floor(0.18 * h)), pw = int(std::floor(0.18 * w));
    cv::Mat image = p.imageMat(), trimap = p.trimapMat(), colour = p.colourMat();

    cv::Mat smallImage = resized(image, q, pw);
    cv::Mat smallTrimap = resized(trimap, q, pw);
    cv::Mat smallColour = resized(colour, q, pw);
    for (int y = 0; y < q;) {
        // Cells here are 100 whatever the picture size, and a rest under 125 stays whole: 126
        // splits into 100 and 26, while 108 is one cell.
        const int ch = q < y + 125 ? q - y : 100;
        for (int x = 0; x < pw;) {
            const int cw = pw < x + 125 ? pw - x : 100;
            const cv::Rect cell(x, y, cw, ch);
            if (countPartial(smallTrimap(cell)) != 0) recoverForegroundRect(cell, smallImage, smallTrimap, smallColour);
            x += cw;
        }
        y += ch;
    }

    cv::Mat enlarged = resized(smallColour, h, w);
    cv::Mat green;
    cv::extractChannel(image, green, 1);
    // Green goes down and up again like the colours, so its difference from the original is the
    // detail lost by reduction.
    const cv::Mat greenAgain = resized(resized(green, q, pw), h, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = trimap.at<uint8_t>(y, x);
            if (a > 10 && a <= 249) {
                // The same green detail goes to all three channels: green 120 against 100 gives
                // 12.36, which lifts an enlarged 90 to 102 after truncation.
                const double d = (double(green.at<uint8_t>(y, x)) - double(greenAgain.at<uint8_t>(y, x))) * 0.618;
                for (int c = 0; c < 3; ++c) {
                    uint8_t& e = enlarged.at<cv::Vec4b>(y, x)[c];
                    e = uint8_t(std::clamp(int(double(e) + d), 0, 255));
                }
            }
        }
    // Bytes 5 to 10 and 250 to 251 fall between the two tests: they keep the enlarged colour,
    // without added detail.
    const cv::Mat keepPicture = (trimap > 251) | (trimap < 5);
    image.copyTo(enlarged, keepPicture);

    cv::Mat weights;
    // Lanczos overshoots, so some weights fall slightly below 0.
    cv::resize(centreWeightsFromQuadrant(), weights, cv::Size(w, h), 0, 0, cv::INTER_LANCZOS4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = weights.at<float>(y, x);
            for (int c = 0; c < 3; ++c) {
                uint8_t& out = colour.at<cv::Vec4b>(y, x)[c];
                const float v = float(enlarged.at<cv::Vec4b>(y, x)[c]) * t + float(out) * (1.0f - t);
                // With t = -0.01, enlarged 0 and out 255, v is 257.55; without the clamp the byte
                // would wrap.
                out = uint8_t(std::clamp(int(v), 0, 255));
            }
        }
}

// The table is not symmetric: row 1 has small weights where column 1 is all 0, so swapping r and c
// changes the blend.
cv::Mat centreWeightsFromQuadrant() {
    static const float quadrant[7][7] = {
        {0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0.001f, 0.003f, 0.005f, 0.009f, 0.01f},
        {0, 0, 0.0108f, 0.0292f, 0.0592f, 0.0904f, 0.1041f},
        {0, 0, 0.0292f, 0.0785f, 0.1592f, 0.2432f, 0.2802f},
        {0, 0, 0.0592f, 0.1592f, 0.3227f, 0.4932f, 0.5681f},
        {0, 0, 0.0904f, 0.2432f, 0.4932f, 0.7537f, 0.8682f},
        {0, 0, 0.1041f, 0.2802f, 0.5681f, 0.8682f, 1.0f},
    };
    cv::Mat t(13, 13, CV_32F);
    // Indices mirror around 6, so 7 reads entry 5 and 12 reads entry 0; the peak of 1 sits at the
    // centre.
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 13; ++c) t.at<float>(r, c) = quadrant[std::min(r, 12 - r)][std::min(c, 12 - c)];
    return t;
}

kvsynth::Composite cropComposite(const kvsynth::Composite& c, const cv::Rect& r) {
    kvsynth::Composite out;
    out.width = r.width;
    out.height = r.height;
    for (int y = r.y; y < r.y + r.height; ++y) {
        // Index of the window's first pixel in this row, scaled by 4 for bgra and by 3 for fg and
        // bg. The window must lie inside the composite, as nothing clips it.
        const size_t row = size_t(y) * c.width + r.x;
        out.bgra.insert(out.bgra.end(), c.bgra.begin() + row * 4, c.bgra.begin() + (row + r.width) * 4);
        out.alpha.insert(out.alpha.end(), c.alpha.begin() + row, c.alpha.begin() + row + r.width);
        out.fg.insert(out.fg.end(), c.fg.begin() + row * 3, c.fg.begin() + (row + r.width) * 3);
        out.bg.insert(out.bg.end(), c.bg.begin() + row * 3, c.bg.begin() + (row + r.width) * 3);
        out.trimap.insert(out.trimap.end(), c.trimap.begin() + row, c.trimap.begin() + row + r.width);
    }
    return out;
}

double bandErrorInside(const kvsynth::Composite& c, const uint8_t* bgrx, int stride, const cv::Rect& area) {
    double sum = 0.0;
    long count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const size_t i = size_t(y) * c.width + x;
            // The band comes from the composite's own trimap, not from a computed mask; 26 is the
            // first level at or above 0.1 of 255.
            if (c.trimap[i] != kvsynth::kCompute || c.alpha[i] < 26) continue;
            for (int k = 0; k < 3; ++k)
                sum += std::abs(double(bgrx[size_t(y) * stride + 4 * x + k]) - double(c.fg[i * 3 + k]));
            count += 3;
        }
    // The mean is per channel: one pixel off by 3, 0 and 6 gives 3. An area without counted pixels
    // also gives 0, so callers should make sure it crosses the band.
    return count ? sum / double(count) : 0.0;
}

}  // namespace rectest
