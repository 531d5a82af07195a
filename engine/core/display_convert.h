// Host pictures into display images of 4-byte pixels B, G, R, A.
#pragma once
#include "kv_convert.h"

// A one-channel picture into grey display pixels (B = G = R). Same
// arguments and results as PSImage2QImage, refusing every code that has not
// exactly one channel.
int GrayPSImage2QImage(const PSImage* in, unsigned char* out, int outStep, int outWidth, int outHeight, float scale);
