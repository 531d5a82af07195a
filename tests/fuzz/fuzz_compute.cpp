// The compute in quick and full mode, both quality settings, on hostile records.
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    kvfuzz::RecordPlanes planes(in);
    kvSetQuickMode(in.flag() ? 1 : 0);
    const int hiRes = in.pick(3);
    kvKeepCutToAlpha(in.pick(32) == 0 ? nullptr : &planes.rec, hiRes);
    kvSetQuickMode(1);
    return 0;
}
