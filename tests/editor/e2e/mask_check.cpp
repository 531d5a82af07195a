// Test helper for the whole-program runs on the sample photo:
//   mask_check trimap-tiff TRIMAP.png OUT.tiff
//     writes the trimap picture as the editor's trimap file (the mask bytes
//     kvcut hands the engine, marked as a trimap), as Ctrl+S would save it;
//   mask_check largest-difference DOCUMENT.tif transparency|mask MATTE.png
//     prints the largest difference between the matte and the top layer's
//     transparency, or the mask of the top layer that has one.
#include <opencv2/imgcodecs.hpp>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/mask_tiff.h"
#include "tools/hostsim/document_tiff.h"
#include "tools/kvcut/trimap_marks.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: mask_check trimap-tiff TRIMAP.png OUT.tiff\n"
                 "       mask_check largest-difference DOCUMENT.tif transparency|mask MATTE.png\n");
    return 2;
}

int writeTrimapTiff(const char* trimapPath, const char* outPath) {
    const cv::Mat grey = cv::imread(trimapPath, cv::IMREAD_GRAYSCALE);
    if (grey.empty()) {
        std::fprintf(stderr, "cannot read %s\n", trimapPath);
        return 1;
    }
    const cv::Mat mask = kvcut::maskFromTrimap(grey);
    QImage image(mask.cols, mask.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < mask.rows; ++y) std::memcpy(image.scanLine(y), mask.ptr<uchar>(y), size_t(mask.cols));
    const QString error = writeMaskTiff(QString::fromLocal8Bit(outPath), image, MaskFileStage::Trimap);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

const hostsim::Plane* chosenPlane(const hostsim::Document& document, const std::string& which) {
    for (auto layer = document.layers.rbegin(); layer != document.layers.rend(); ++layer) {
        if (which == "transparency") return &layer->transparency;
        if (which == "mask" && layer->hasMask()) return &layer->mask;
    }
    return nullptr;
}

int printLargestDifference(const char* documentPath, const std::string& which, const char* mattePath) {
    hostsim::Document document;
    std::string error;
    if (!hostsim::loadDocumentTiff(documentPath, document, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const cv::Mat matte = cv::imread(mattePath, cv::IMREAD_GRAYSCALE);
    if (matte.empty() || document.depth != 8 || matte.cols != document.width || matte.rows != document.height) {
        std::fprintf(stderr, "the matte %s is not an 8-bit grey picture of the document's size\n", mattePath);
        return 1;
    }
    const hostsim::Plane* plane = chosenPlane(document, which);
    if (!plane) {
        std::fprintf(stderr, "no layer with a %s in %s\n", which.c_str(), documentPath);
        return 1;
    }
    int largest = 0;
    for (int y = 0; y < matte.rows; ++y)
        for (int x = 0; x < matte.cols; ++x)
            largest = std::max(largest, std::abs(int((*plane)[size_t(y) * matte.cols + x]) - matte.at<uchar>(y, x)));
    std::printf("%d\n", largest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "trimap-tiff") == 0) return writeTrimapTiff(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "largest-difference") == 0)
        return printLargestDifference(argv[2], argv[3], argv[4]);
    return usage();
}
