// kvcut: computes the soft matte of a picture from a painted trimap through
// the engine library, and writes the matte and the cut-out.
//
//   kvcut PICTURE TRIMAP OUT_PREFIX [--quick] [--lower] [--recover]
//
// TRIMAP is a grey picture of the same size: white KEEP, black CUT, any
// other grey COMPUTE. Writes OUT_PREFIX-alpha.png and OUT_PREFIX-cutout.png.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "kvivarnel.h"

namespace {

struct Options {
    std::string picture, trimap, outPrefix;
    bool quick = false, lower = false, recover = false;
};

bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") o.quick = true;
        else if (a == "--lower") o.lower = true;
        else if (a == "--recover") o.recover = true;
        else positional.push_back(a);
    }
    if (positional.size() != 3) return false;
    o.picture = positional[0];
    o.trimap = positional[1];
    o.outPrefix = positional[2];
    return true;
}

// Trimap picture to mask bytes: KEEP 255, CUT 1, COMPUTE 126.
cv::Mat maskFromTrimap(const cv::Mat& grey) {
    cv::Mat mask(grey.size(), CV_8U);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            const uint8_t v = grey.at<uint8_t>(y, x);
            mask.at<uint8_t>(y, x) = v >= 250 ? 255 : (v <= 5 ? 1 : 126);
        }
    return mask;
}

int progress(int done, int total, void* user) {
    int& shown = *static_cast<int*>(user);
    const int percent = int(100.0 * done / (total > 0 ? total : 1));
    if (percent != shown) std::fprintf(stderr, "\r%3d%%", percent);
    shown = percent;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: kvcut PICTURE TRIMAP OUT_PREFIX [--quick] [--lower] [--recover]\n");
        return 2;
    }
    cv::Mat picture = cv::imread(o.picture, cv::IMREAD_COLOR);
    cv::Mat trimap = cv::imread(o.trimap, cv::IMREAD_GRAYSCALE);
    if (picture.empty() || trimap.empty()) {
        std::fprintf(stderr, "kvcut: cannot read %s\n", picture.empty() ? o.picture.c_str() : o.trimap.c_str());
        return 1;
    }
    if (picture.size() != trimap.size()) {
        std::fprintf(stderr, "kvcut: the trimap must have the picture's size\n");
        return 1;
    }
    cv::Mat bgra, mask = maskFromTrimap(trimap);
    cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
    cv::Mat colour = bgra.clone(), backup = mask.clone();

    KVPSStructMsk2 rec{};
    rec.image = bgra.data;
    rec.imageStep = int(bgra.step);
    rec.trimap = mask.data;
    rec.trimapStep = int(mask.step);
    rec.colour = colour.data;
    rec.colourStep = int(colour.step);
    rec.marksBackup = backup.data;
    rec.marksBackupStep = int(backup.step);
    rec.width = bgra.cols;
    rec.height = bgra.rows;
    rec.roiWidth = bgra.cols;
    rec.roiHeight = bgra.rows;
    rec.recoverFg = 0;
    rec.progress = &progress;
    // Progress only where a person watches: a log gets the result line alone.
    int shownPercent = -1;
    if (!isatty(STDERR_FILENO)) rec.progress = nullptr;
    rec.progressUser = &shownPercent;
    rec.mergeMode = 2;

    kvSetQuickMode(o.quick ? 1 : 0);
    const auto t0 = std::chrono::steady_clock::now();
    int result = kvKeepCutToAlpha(&rec, o.lower ? 0 : 1);
    if (result == 1 && o.recover) result = kvRecoverDuringComputeOnly(&rec);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rec.progress) std::fprintf(stderr, "\r");
    if (result != 1) {
        std::fprintf(stderr, "kvcut: the engine returned %d\n%s\n", result, getErrMsg());
        return 1;
    }

    // Marks read as full or no alpha; computed bytes are the alpha itself.
    cv::Mat alpha(mask.size(), CV_8U);
    for (int i = 0; i < int(mask.total()); ++i) {
        const uint8_t v = mask.data[i];
        alpha.data[i] = v == 255 ? 255 : (v & 1) ? 0 : v;
    }
    cv::Mat cutout = (o.recover ? colour : bgra).clone();
    std::vector<cv::Mat> channels;
    cv::split(cutout, channels);
    channels[3] = alpha;
    cv::merge(channels, cutout);
    const std::string alphaPath = o.outPrefix + "-alpha.png", cutoutPath = o.outPrefix + "-cutout.png";
    if (!cv::imwrite(alphaPath, alpha) || !cv::imwrite(cutoutPath, cutout)) {
        std::fprintf(stderr, "kvcut: cannot write %s\n", alphaPath.c_str());
        return 1;
    }
    std::printf("%dx%d computed in %.2f s: %s, %s\n", bgra.cols, bgra.rows, seconds, alphaPath.c_str(),
                cutoutPath.c_str());
    return 0;
}
