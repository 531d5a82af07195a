// Small pictures with a mask record over them, for the colour brushes, the
// band tool and smart paint.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "kv_compute.h"
#include "support/mask_record.h"

struct MaskScene {
    int width, height;
    std::vector<uint8_t> image;  // B, G, R, A
    std::vector<uint8_t> trimap;
    std::vector<uint8_t> backup;
    KVPSStructMsk2 rec{};

    MaskScene(int w, int h, uint8_t trimapFill = 126)
        : width(w),
          height(h),
          image(size_t(w) * h * 4, 0),
          trimap(size_t(w) * h, trimapFill),
          backup(size_t(w) * h, 0) {
        rec = kvtest::packedRecord(w, h, image.data(), trimap.data(), backup.data());
    }

    uint8_t& t(int x, int y) { return trimap[size_t(y) * width + x]; }
    uint8_t& b(int x, int y) { return backup[size_t(y) * width + x]; }
    uint8_t* px(int x, int y) { return image.data() + (size_t(y) * width + x) * 4; }

    // Colour given as R, G, B; stored B, G, R, A.
    void setRGB(int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
        uint8_t* p = px(x, y);
        p[0] = bl;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    }
    void fillRGB(uint8_t r, uint8_t g, uint8_t bl) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) setRGB(x, y, r, g, bl);
    }

    cv::Mat trimapMat() { return cv::Mat(height, width, CV_8UC1, trimap.data()); }
    cv::Mat backupMat() { return cv::Mat(height, width, CV_8UC1, backup.data()); }
};
