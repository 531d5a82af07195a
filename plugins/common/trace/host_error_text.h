// Host statuses as trace text: "err 0x<hex> (<four characters>)", or "0".
#pragma once
#include <cstdint>

// The text lives in one static buffer that the next call overwrites.
const char* FormatHostError(int32_t status);
