// Background loading and the composition over a turned and scaled layer.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    const int w = in.side(), h = in.side();
    const int pictureStep = in.step(w * 4), matteStep = in.step(w), layerStep = in.step(w * 4);
    // Each plane has room for the larger of its step and its row, so a step shorter than the row
    // is wrong only as an argument, not as a buffer.
    std::vector<uint8_t> picture = in.plane(pictureStep, w * 4, h), matte = in.plane(matteStep, w, h),
                         layer = in.plane(layerStep, w * 4, h);
    // The two levels are drawn independently, so hi may be lower than lo, for example 10 and 200.
    const uint8_t hi = in.flag() ? 255 : in.byte(), lo = in.flag() ? 0 : in.byte();
    if (in.flag()) {
        // The background gets its own size, so it may be smaller or larger than the picture, or
        // empty.
        const int bw = in.side(), bh = in.side(), bStep = in.step(bw * 4);
        std::vector<uint8_t> background = in.plane(bStep, bw * 4, bh);
        kvLoadBackground(in.orNull(picture.data()), pictureStep, w, h, in.orNull(matte.data()), matteStep, hi, lo,
                         in.orNull(background.data()), bStep, bw, bh);
    } else {
        kvShowImageComposition(in.orNull(picture.data()), pictureStep, w, h, in.orNull(matte.data()), matteStep, hi, lo,
                               in.orNull(layer.data()), layerStep, 0, 0, in.coordinate(w), in.coordinate(h),
                               in.anyDouble(), in.anyDouble());
    }
    return 0;
}
