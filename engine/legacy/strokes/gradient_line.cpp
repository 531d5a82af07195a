/*
 * Paints a thick line whose value blends between its two ends. The stroke's shape is drawn into a
 * separate mask, then each covered pixel is projected onto the segment to choose between the blend
 * and the cap treatment. Coinciding ends take a separate path, since a projection needs a length.
 */
#include "legacy/strokes/gradient_line.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace kvlegacy {
namespace {

constexpr uint8_t kUserMarkBit = 1;

// Where the pixel's projection lies on the segment, as distances from the
// two end points.
struct Projection {
    float fromFirst, fromSecond;
};

// Law of cosines, with no square root per pixel. For (0,0)-(10,0) and pixel (3,2), d1 = 13 and d2
// = 53, giving 60 / 20 = 3 and 140 / 20 = 7. The length must not be zero.
Projection project(int x, int y, int x1, int y1, int x2, int y2, float length) {
    const float d1 = float((x - x1) * (x - x1) + (y - y1) * (y - y1));
    const float d2 = float((x - x2) * (x - x2) + (y - y2) * (y - y2));
    const float l2 = length * length, twice = 2.0f * length;
    return {(d1 + l2 - d2) / twice, (d2 + l2 - d1) / twice};
}

}  // namespace

void kvDrawGradientLine8u(uint8_t* plane, int step, int width, int height, uint8_t* aux, int auxStep, int x1, int y1,
                          int x2, int y2, int radius, uint8_t value1, uint8_t value2) {
    if (!plane || width < 1 || height < 1 || radius < 0) return;
    cv::Mat target(height, width, CV_8UC1, plane, size_t(step));
    // Only a true point is a dab: an axis-parallel stroke has a length and
    // takes the gradient like any other.
    if (x1 == x2 && y1 == y2) {
        cv::circle(target, cv::Point(x1, y1), radius, cv::Scalar(value1), cv::FILLED, cv::LINE_8);
        return;
    }
    // A mask of its own leaves the plane's old bytes in place, which cap pixels need because they
    // only lose bit 0.
    cv::Mat stroke = cv::Mat::zeros(height, width, CV_8UC1);
    cv::line(stroke, cv::Point(x1, y1), cv::Point(x2, y2), cv::Scalar(255), 2 * radius + 1, cv::LINE_8);
    const float length = std::sqrt(float((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)));
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = stroke.ptr<uint8_t>(y);
        uint8_t* p = target.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            if (!s[x]) continue;
            const Projection t = project(x, y, x1, y1, x2, y2, length);
            // The two distances add up to the length, so past one end its distance turns negative
            // and the other exceeds the length. Two upper bounds therefore catch both caps.
            if (t.fromFirst <= length && t.fromSecond <= length) {
                const float sum = t.fromFirst + t.fromSecond;
                // Each value is weighted by the distance from the opposite end: 200 to 100 at 3 of
                // 10 gives 140 + 30 = 170, stored as 171.
                p[x] = uint8_t(int(t.fromSecond * value1 / sum + t.fromFirst * value2 / sum)) | kUserMarkBit;
            } else {
                p[x] = uint8_t(p[x] & ~kUserMarkBit);
                if (aux) aux[ptrdiff_t(y) * auxStep + x] = 0;
            }
        }
    }
}

}  // namespace kvlegacy
