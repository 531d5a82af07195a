// Display converters (with random ICC profile bytes) and the 15-bit plane
// converters.
#include "fuzz_input.h"

namespace {

// Both interleaved and planar index this table with pick(15), so a change in its length must be
// made in those calls too.
const int kTypes[] = {1, 3, 5, 6, 7, 8, 16, 32, 17, 18, 33, 34, 0, 2, 99};

// Decides how large the sample buffers are. A type read as two bytes but counted here as one would
// get rows of half the needed length, and the sanitizer would then report the harness's buffer
// rather than a converter fault.
int sampleBytes(int type) {
    return (type == 3 || type == 6 || type == 8 || type == 32 || type == 33 || type == 34) ? 2 : 1;
}

// A target with four bytes a pixel. Members are initialised in declaration order, so width is
// already drawn when step is computed from it.
struct Display {
    int width, height, step;
    std::vector<uint8_t> buffer;
    Display(kvfuzz::Input& in) : width(in.side()), height(in.side()), step(in.step(width * 4)) {
        buffer = in.plane(step, width * 4, height);
    }
};

void interleaved(kvfuzz::Input& in) {
    const int type = kTypes[in.pick(15)];
    const int w = in.side(), h = in.side();
    // Rows hold four samples a pixel whatever the type: 10 pixels of two-byte samples give 80
    // bytes before step() varies the distance.
    const int rowBytes = in.step(w * 4 * sampleBytes(type));
    std::vector<uint8_t> samples = in.plane(rowBytes, w * 4 * sampleBytes(type), h);
    PSImage picture{type, in.orNull<void>(samples.data()), rowBytes, w, h};
    Display out(in);
    const float scale = in.flag() ? 1.0f : in.anyFloat();
    // Each profile is 0 to 600 arbitrary bytes, so it can be empty, cut off or malformed.
    std::vector<uint8_t> src = in.bytes(600), dst = in.bytes(600);
    IccProfilePair icc{src.data(), int(src.size()), dst.data(), int(dst.size())};
    uint8_t* target = in.orNull(out.buffer.data());
    // The two ICC cases never drop both the profile pair and the picture in one call, so each null
    // is also met on its own.
    switch (in.pick(3)) {
    case 0: PSImage2QImage(in.orNull(&picture), target, out.step, out.width, out.height, scale); break;
    case 1:
        PSImageICC2QImage(in.flag() ? &icc : nullptr, &picture, target, out.step, out.width, out.height, scale);
        break;
    default: PSImageICC2QImage(&icc, in.orNull(&picture), target, out.step, out.width, out.height, scale); break;
    }
}

void planar(kvfuzz::Input& in) {
    const int type = kTypes[in.pick(15)];
    const int w = in.side(), h = in.side();
    const int rowBytes = in.step(w * sampleBytes(type));
    // Green and blue are copies in buffers of their own, which spends input on one plane only.
    std::vector<uint8_t> r = in.plane(rowBytes, w * sampleBytes(type), h), g = r, b = r;
    // One plane can be null while the others are present; the picture below may also lose the
    // whole array.
    void* planes[3] = {in.orNull<void>(r.data()), in.orNull<void>(g.data()), in.orNull<void>(b.data())};
    PlanarPSImage picture{type, in.orNull<void*>(planes), rowBytes, w, h};
    Display out(in);
    const float scale = in.flag() ? 1.0f : in.anyFloat();
    std::vector<uint8_t> src = in.bytes(600), dst = in.bytes(600);
    IccProfilePair icc{src.data(), int(src.size()), dst.data(), int(dst.size())};
    if (in.flag()) PlanarPSImage2QImage(&picture, in.orNull(out.buffer.data()), out.step, out.width, out.height, scale);
    else PlanarPSImageICC2QImage(&icc, &picture, in.orNull(out.buffer.data()), out.step, out.width, out.height, scale);
}

void enginePicture(kvfuzz::Input& in) {
    const bool colour = in.flag();
    const int w = in.side(), h = in.side();
    const int rowBytes = in.step(w * (colour ? 2 : 1));
    std::vector<uint8_t> p0 = in.plane(rowBytes, w * 2, h), p1 = p0, p2 = p0;
    // Half the time the channel count fits the type, 3 or 1; otherwise it is anything from 0 to 4,
    // while the fourth plane stays null.
    KVPImage picture{colour ? IMTYPE_KVPIMAGE_16S : IMTYPE_KVPIMAGE_8U,
                     in.flag() ? (colour ? 3 : 1) : in.pick(5),
                     {in.orNull(p0.data()), in.orNull(p1.data()), in.orNull(p2.data()), nullptr},
                     rowBytes,
                     w,
                     h};
    const bool four = in.flag();
    const int ow = in.side(), oh = in.side(), ostep = in.step(ow * (four ? 4 : 1));
    // Sized for four bytes a pixel even when the step was drawn for one, because the arbitrary
    // format below could happen to be the four-byte one.
    std::vector<uint8_t> out = in.plane(ostep, ow * 4, oh);
    QImageDesc desc{in.orNull(out.data()), ostep, ow, oh,
                    four ? IMTYPE_QIMAGE_8UBGRA : (in.flag() ? IMTYPE_QIMAGE_8UC1 : in.anyInt())};
    std::vector<uint8_t> src = in.bytes(600), dst = in.bytes(600);
    IccProfilePair icc{src.data(), int(src.size()), dst.data(), int(dst.size())};
    kvKVPImage2QImage(in.flag() ? &icc : nullptr, in.orNull(&picture), in.orNull(&desc));
}

void planes15(kvfuzz::Input& in) {
    const int w = in.side(), h = in.side();
    const int narrowStep = in.step(w), wideStep = in.step(w * 2);
    std::vector<uint8_t> narrow = in.plane(narrowStep, w, h);
    // The byte count is halved into 16-bit units, and the two spare units cover an odd product and
    // the one-byte shift below. With w 5, h 3 and wideStep 11, 33 / 2 + 2 gives 18 units, 36
    // bytes, for 33 bytes of rows plus the shift.
    std::vector<uint16_t> wide(size_t(std::max(std::max(wideStep, w * 2), 0)) * size_t(h) / 2 + 2, 0);
    // The factor spreads a byte over a wide range: 255 becomes 33405, which needs the sixteenth
    // bit.
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = uint16_t(in.byte() * 131);
    // An odd offset makes every 16-bit sample sit at an odd address.
    auto* wideStart = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(wide.data()) + (in.pick(4) == 0 ? 1 : 0));
    if (in.flag()) psC1U8toU15(in.orNull(narrow.data()), narrowStep, w, h, in.orNull(wideStart), wideStep);
    else psC1U15toU8(in.orNull(wideStart), wideStep, w, h, in.orNull(narrow.data()), narrowStep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    switch (in.pick(4)) {
    case 0: interleaved(in); break;
    case 1: planar(in); break;
    case 2: enginePicture(in); break;
    default: planes15(in); break;
    }
    return 0;
}
