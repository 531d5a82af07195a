// ICC colour management of finished display images through Little CMS.
#pragma once
#include "kv_convert.h"

// Converts the colours of a display image (B, G, R, A pixels) in place from
// the source profile into the destination profile; alpha is never touched.
// A profile counts as given when its pointer is not null and its length is
// at least 1; a missing one is sRGB, and with neither there is nothing to
// do. Returns 1 when converted or nothing to do, 0 when a profile cannot be
// opened or the transform cannot be made (the image is then untouched).
// Memory exhaustion raises std::bad_alloc.
int iccConvertQImage(const unsigned char* srcProfile, int srcProfileLen, const unsigned char* dstProfile,
                     int dstProfileLen, unsigned char* bgra, int step, int width, int height);

// True when the pair names at least one profile.
bool iccPairGivesProfile(const IccProfilePair* icc);
