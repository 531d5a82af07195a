// PNG encoding of the matte and the cut-out, in horizontal strips deflated at
// once. The image library's encoder deflates a whole picture on one thread,
// and at 12 MP that one stream took longer than the compute itself; a PNG's
// image data is a single zlib stream, but raw deflate pieces ended on a byte
// boundary join into one, so each strip is deflated on its own thread and the
// pieces are laid end to end.
#pragma once
#include <vector>

#include <opencv2/core.hpp>

namespace kvcut {

// How many strips a picture of this many rows and bytes is cut into: one per
// processor, none thinner than a few dozen rows, none larger than a PNG
// chunk holds.
int pngStripCount(int rows, size_t bytes);

// An 8-bit grey (CV_8UC1) or blue-green-red-alpha (CV_8UC4) picture as a
// lossless PNG: each row with the Sub filter, deflated at zlib's fastest level
// with run-length matching (the image library's own fast settings). Returns
// false, with `png` empty, for another type or when zlib fails.
bool encodePng(const cv::Mat& picture, int strips, std::vector<unsigned char>& png);

}  // namespace kvcut
