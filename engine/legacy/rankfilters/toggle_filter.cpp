/*
 * Replaces each pixel of a float plane by its local maximum or minimum. morphToggle_32f copies the
 * image into two work planes, growExtreme widens one by maxima and the other by minima, and the
 * two distances to the still unchanged image give a mask. The image is then overwritten with the
 * maxima, and with the minima under the mask.
 */
#include "legacy/rankfilters/toggle_filter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace kvlegacy {
namespace {

constexpr int kMostIterations = 32;

cv::Mat headerOf(IMG<float, 1>& img) { return cv::Mat(img.roiHeight, img.roiWidth, CV_32F, img.roi, size_t(img.step)); }

// n steps of a 3 x 3 maximum (or minimum) over the inside, the outer ring
// then repeating its inner neighbours.
void growExtreme(cv::Mat& plane, int n, bool maximum) {
    const cv::Mat square = cv::Mat::ones(3, 3, CV_8U);
    const cv::Rect inside(1, 1, plane.cols - 2, plane.rows - 2);
    cv::Mat step;
    for (int i = 0; i < n; ++i) {
        if (maximum) cv::dilate(plane, step, square);
        else cv::erode(plane, step, square);
        // The ring is rebuilt rows first, then columns, so each corner ends with the value of its
        // diagonal inner neighbour.
        step(inside).copyTo(plane(inside));
        plane.row(1).copyTo(plane.row(0));
        plane.row(plane.rows - 2).copyTo(plane.row(plane.rows - 1));
        plane.col(1).copyTo(plane.col(0));
        plane.col(plane.cols - 2).copyTo(plane.col(plane.cols - 1));
    }
}

}  // namespace

int morphToggle_32f(IMG<float, 1>& image, int iterations) {
    if (iterations <= 0) return 1;
    const int n = std::min(iterations, kMostIterations);
    const int w = image.roiWidth, h = image.roiHeight;
    GIMG<float> dImg(w, h), eImg(w, h), xImg(w, h), yImg(w, h);
    GIMG<uchar> mImg(w, h);
    cv::Mat img = headerOf(image);
    cv::Mat d = headerOf(dImg), e = headerOf(eImg), x = headerOf(xImg), y = headerOf(yImg);
    cv::Mat m(h, w, CV_8U, mImg.roi, size_t(mImg.step));
    img.copyTo(d);
    img.copyTo(e);
    growExtreme(d, n, true);
    growExtreme(e, n, false);
    cv::subtract(d, img, x);
    cv::subtract(img, e, y);
    // With maximum 9, minimum 2 and pixel 4, x is 5 and y is 2, so the pixel becomes 2.
    cv::compare(x, y, m, cv::CMP_GT);  // nearer to the minimum
    d.copyTo(img);
    e.copyTo(img, m);
    return 1;
}

}  // namespace kvlegacy
