// The two colour recoveries on hostile records.
#include "fuzz_input.h"

// One flag picks the recovery; rec points into planes or is null, and results are ignored, so only
// crashes fail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::Input in(data, size);
    kvfuzz::RecordPlanes planes(in);
    KVPSStructMsk2* rec = in.pick(32) == 0 ? nullptr : &planes.rec;
    if (in.flag()) kvRecoverForegroundCell(rec, in.flag());
    else kvRecoverDuringComputeOnly(rec);
    return 0;
}
