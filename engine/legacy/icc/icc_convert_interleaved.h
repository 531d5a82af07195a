// ICC conversion in place of interleaved host RGB rows, 8-bit or 16-bit
// samples (host 16-bit data holds 15-bit values, 32768 full intensity).
#pragma once

namespace kvlegacy {

// Converts the width R, G, B pixels of each of height rows (rowBytes apart)
// from the source profile to the destination profile; a missing profile is
// sRGB. Bytes of a row after its pixels are not touched. 16-bit samples
// enter the transform as min(v, 32767) * 2 and come back as t >> 1, so a
// result never exceeds 32767. Returns 1 when converted or when neither
// profile is given; 0 with the buffer unchanged when a profile cannot be
// read, the transform cannot be made, the rows are shorter than their
// pixels or the buffer is missing.
int iccConvert(const void* srcProfile, int srcProfileLen, const void* dstProfile, int dstProfileLen, void* data,
               bool eightBit, int rowBytes, int width, int height);

}  // namespace kvlegacy
