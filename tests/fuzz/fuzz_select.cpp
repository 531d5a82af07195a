// Colour selection brushes, the band tool and smart paint.
#include "fuzz_input.h"

// Builds one record with its planes from the input and passes it to a single tool, which the input
// also chooses. Nothing is compared afterwards, so a run fails only by crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    kvfuzz::RecordPlanes planes(in);
    KVPSStructMsk2* rec = in.pick(32) == 0 ? nullptr : &planes.rec;
    // Taken from planes rather than through rec, which may be null here.
    const int w = planes.width, h = planes.height;
    std::vector<uint8_t> anchor{in.byte(), in.byte(), in.byte()};
    switch (in.pick(4)) {
    case 0:
        kvHairSelect(rec, in.coordinate(w), in.coordinate(h), in.coordinate(w), in.coordinate(h),
                     in.flag() ? in.pick(20) : in.anyInt());
        break;
    case 1:
        kvColorRangeSelect(rec, in.coordinate(w), in.coordinate(h), in.coordinate(w), in.coordinate(h),
                           in.flag() ? in.pick(20) : in.anyInt(), in.orNull(anchor.data()),
                           in.flag() ? in.pick(100) : in.anyInt(), in.flag());
        break;
    case 2: kvGrabCutEdgeGen(rec, in.flag() ? in.pick(64) : in.anyInt()); break;
    default: kvSmartPaintAlphaSmooth(rec, in.flag() ? in.pick(30) : in.anyInt(), in.anyFloat()); break;
    }
    return 0;
}
