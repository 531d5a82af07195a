// Preview renderings: view modes, levels/shift/feather, keep blend, desaturation,
// and all of them reduced by a factor.
#include "fuzz_input.h"

// Decodes the input into a picture, a mask and a second plane, then spends further bytes on the
// arguments of one of five cases. Many numbers come either from a narrow range or from the whole
// type, and plane pointers pass through orNull so that a call can also meet a missing one. Four
// cases only have to survive the call; the reduced rendering also compares two results with each
// other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    const int w = in.side(), h = in.side();
    const int viewStep = in.step(w * 4), maskStep = in.step(w), secondStep = in.step(w * 4);
    std::vector<uint8_t> view = in.plane(viewStep, w * 4, h), mask = in.plane(maskStep, w, h),
                         second = in.plane(secondStep, w * 4, h);
    in.fillMask(mask);
    std::vector<uint8_t> colour{in.byte(), in.byte(), in.byte()};
    // Each level is either its end of the byte range or an arbitrary byte, so lo above hi can
    // occur too.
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
        // kvReducedSide is asked only about factors from 1 to KV_MOST_REDUCTION. For other factors
        // the planes keep the full side, so the call still gets real buffers along with the bad
        // factor.
        const int rw = factor >= 1 && factor <= KV_MOST_REDUCTION ? kvReducedSide(w, factor) : w;
        const int rh = factor >= 1 && factor <= KV_MOST_REDUCTION ? kvReducedSide(h, factor) : h;
        const int reducedStep = in.step(rw * 4), blocksStep = in.step(rw * KV_PICTURE_BLOCK_BYTES);
        std::vector<uint8_t> reduced = in.plane(reducedStep, rw * 4, rh);
        std::vector<uint8_t> blocks = in.plane(blocksStep, rw * KV_PICTURE_BLOCK_BYTES, rh);
        const uint8_t* picture = in.orNull(view.data());
        const bool blocksMade =
            in.flag() && kvPictureBlocks(picture, viewStep, w, h, factor, in.orNull(blocks.data()), blocksStep) == 1;
        // Drawn once, outside the lambda, because both renderings below must get identical
        // arguments. Drawing inside it would advance the input and compare two unrelated pictures.
        const int phaseX = in.anyInt(), phaseY = in.anyInt(), mode = in.pick(9) - 1;
        const uint8_t* background = in.orNull(colour.data());
        const bool checker = in.flag();
        const float zoom = in.anyFloat(), opacity = in.anyFloat(), desaturation = in.anyFloat();
        const uint8_t *matte = in.orNull(mask.data()), *keepColour = in.orNull(second.data());
        const bool noResult = in.orNull(&reduced) == nullptr;
        auto reduce = [&](std::vector<uint8_t>& out, const uint8_t* means) {
            return kvShowImageAlphaReduced(picture, viewStep, w, h, phaseX, phaseY, matte, maskStep, hi, lo, feather,
                                           shift, mode, background, checker, zoom, keepColour, secondStep, opacity,
                                           desaturation, factor, noResult ? nullptr : out.data(), reducedStep, means,
                                           blocksStep);
        };
        const int result = reduce(reduced, blocksMade ? blocks.data() : nullptr);
        // With the block means the pixels are the same as without them.
        if (blocksMade && result == 1) {
            // Starts as a copy so that bytes the rendering leaves alone, such as padding at the
            // end of a row, compare equal.
            std::vector<uint8_t> direct = reduced;
            if (reduce(direct, nullptr) != 1 || direct != reduced) __builtin_trap();
        }
        break;
    }
    default:
        kvDesaturation(in.orNull(view.data()), viewStep, w, h, in.orNull(mask.data()), maskStep, in.anyFloat());
        break;
    }
    return 0;
}
