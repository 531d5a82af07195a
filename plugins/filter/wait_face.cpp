#include "plugins/filter/wait_face.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kWaitCaption = "Morvane Varnel";
constexpr const char* kWaitFirstLine = "You are usingMorvane Varnel plug-in.";
constexpr const char* kWaitSecondLine = "To return Photoshop, go to Morvane Varnel and click \"O.K.\" or \"Cancel\"";
constexpr int kPictureSide = 48;

using Picture = std::array<uint8_t, kPictureSide * kPictureSide * 3>;

// A soft-edged disc cut out of a pale square: the picture of what the
// editor does. Drawn once, B, G, R bytes, rows top to bottom.
Picture drawPicture() {
    Picture p{};
    const double centre = (kPictureSide - 1) / 2.0, radius = 17.0;
    for (int y = 0; y < kPictureSide; ++y)
        for (int x = 0; x < kPictureSide; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            const double alpha = std::fmin(1.0, std::fmax(0.0, radius + 1.5 - d) / 3.0);
            const double paleB = 236 - y, paleG = 232 - y / 2.0, paleR = 228;
            uint8_t* px = &p[size_t(y * kPictureSide + x) * 3];
            px[0] = uint8_t(alpha * 40 + (1 - alpha) * paleB);
            px[1] = uint8_t(alpha * 140 + (1 - alpha) * paleG);
            px[2] = uint8_t(alpha * 235 + (1 - alpha) * paleR);
        }
    return p;
}

}  // namespace

kvhost::ModalWaitFace WaitDialogFace() {
    static const Picture picture = drawPicture();
    return {kWaitCaption, {kWaitFirstLine, kWaitSecondLine}, picture.data(), kPictureSide, kPictureSide};
}
