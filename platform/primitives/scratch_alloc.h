// Aligned byte scratch for the kit's filter states and work buffers, with a
// switch that makes it fail so that callers' failure paths can be tested.
#pragma once
#include <cstdint>

namespace kvp {

// 64-byte aligned; null when the size is not positive or memory is short.
uint8_t* mallocScratch8u(int64_t bytes);
void freeScratch8u(uint8_t* p);

void setScratchAllocFailsForTesting(bool fails);

}  // namespace kvp
