// Aligned byte scratch for the kit's filter states and work buffers: the one
// scratch allocator of the kit.
#pragma once
#include <cstdint>

namespace kvp {

// 64-byte aligned; null when the size is not positive or memory is short.
uint8_t* mallocScratch8u(int64_t bytes);
void freeScratch8u(uint8_t* p);

}  // namespace kvp
