// Peak resident memory of this process, for the benchmarks' reports.
#pragma once
#include <cstdint>

// Bytes; 0 when the figure cannot be read.
uint64_t peakResidentBytes();
// Resident memory now, in bytes.
uint64_t residentBytes();
// Resets the peak so that the next reading covers only what follows.
void resetPeakResident();
