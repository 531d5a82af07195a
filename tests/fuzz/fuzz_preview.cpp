// Preview renderings: view modes, levels/shift/feather, keep blend, desaturation,
// and all of them reduced by a factor.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    const int w = in.side(), h = in.side();
    const int viewStep = in.step(w * 4), maskStep = in.step(w), secondStep = in.step(w * 4);
    std::vector<uint8_t> view = in.plane(viewStep, w * 4, h), mask = in.plane(maskStep, w, h),
                         second = in.plane(secondStep, w * 4, h);
    in.fillMask(mask);
    std::vector<uint8_t> colour{in.byte(), in.byte(), in.byte()};
    const uint8_t hi = in.flag() ? 255 : in.byte(), lo = in.flag() ? 0 : in.byte();
    const int shift = in.flag() ? in.pick(9) - 4 : in.anyInt();
    const float feather = in.flag() ? float(in.pick(4)) : in.anyFloat();
    switch (in.pick(5)) {
    case 0:
        kvShowImageAlpha(in.orNull(view.data()), viewStep, w, h, in.anyInt(), in.anyInt(), in.orNull(mask.data()),
                         maskStep, hi, lo, feather, shift, in.pick(9) - 1, in.orNull(colour.data()), in.flag(),
                         in.anyFloat());
        break;
    case 1: kvScaleAlpha(in.orNull(mask.data()), maskStep, w, h, hi, lo, feather, shift, in.anyInt()); break;
    case 2:
        kvShowKeepBlend(in.orNull(view.data()), viewStep, w, h, in.orNull(second.data()), secondStep,
                        in.orNull(mask.data()), maskStep, in.anyFloat());
        break;
    case 3: {
        const int factor = in.flag() ? 1 + in.pick(KV_MOST_REDUCTION) : in.anyInt();
        const int rw = factor >= 1 && factor <= KV_MOST_REDUCTION ? kvReducedSide(w, factor) : w;
        const int rh = factor >= 1 && factor <= KV_MOST_REDUCTION ? kvReducedSide(h, factor) : h;
        const int reducedStep = in.step(rw * 4);
        std::vector<uint8_t> reduced = in.plane(reducedStep, rw * 4, rh);
        kvShowImageAlphaReduced(in.orNull(view.data()), viewStep, w, h, in.anyInt(), in.anyInt(),
                                in.orNull(mask.data()), maskStep, hi, lo, feather, shift, in.pick(9) - 1,
                                in.orNull(colour.data()), in.flag(), in.anyFloat(), in.orNull(second.data()),
                                secondStep, in.anyFloat(), in.anyFloat(), factor, in.orNull(reduced.data()),
                                reducedStep);
        break;
    }
    default:
        kvDesaturation(in.orNull(view.data()), viewStep, w, h, in.orNull(mask.data()), maskStep, in.anyFloat());
        break;
    }
    return 0;
}
