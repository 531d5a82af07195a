// Brush segments, flood fill and the box around the pixels to compute.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    const int w = in.side(), h = in.side();
    const bool sixteen = in.pick(3) == 0;
    const int step = in.step(w * (sixteen ? 2 : 1));
    // Two bytes a pixel even for 8-bit runs, so one buffer serves all three tools whichever step
    // was drawn.
    std::vector<uint8_t> plane = in.plane(step, w * 2, h);
    in.fillMask(plane);
    uint8_t* mask = in.orNull(plane.data());
    switch (in.pick(3)) {
    case 0:
        kvDrawLine8u(mask, step, w, h, in.coordinate(w), in.coordinate(h), in.coordinate(w), in.coordinate(h),
                     in.flag() ? in.anyUnsigned() : unsigned(in.pick(130)), in.flag() ? char(in.pick(4)) : in.anyChar(),
                     in.byte());
        break;
    case 1: {
        int rect[4];
        kvFloodFillAlpha(mask, step, w, h, in.coordinate(w), in.coordinate(h), in.byte(), in.byte(),
                         in.flag() ? char(in.pick(4)) : in.anyChar(), in.anyInt(), in.orNull(rect));
        break;
    }
    default: {
        int left, width, top, height, n1, n2;
        // Either value may be any int, including ones no mask sample can equal.
        const int v1 = in.flag() ? 255 : in.anyInt(), v2 = in.flag() ? 1 : in.anyInt();
        // The shift by one byte puts 16-bit samples at an odd address. The extra byte that plane()
        // adds after the rows keeps the last one inside the buffer, and a null mask is passed on
        // unshifted.
        kvMaskBBox(sixteen ? 1 : 0, in.flag() && sixteen && mask ? mask + 1 : mask, step, w, h, &left, &width, &top,
                   &height, in.orNull(&n1), in.orNull(&n2), 0, v1, v2);
        break;
    }
    }
    return 0;
}
