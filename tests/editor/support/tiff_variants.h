// TIFF pictures of many kinds for the file mode's write-back checks, made
// with libtiff directly, and the comparison of a file before and after OK.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <tiffio.h>

struct KvTiffVariant {
    std::string name;
    uint16_t bits = 8;
    uint16_t colours = 3;      // 1 grey, 3 RGB
    int alphaKind = -1;        // -1 no alpha, else its EXTRASAMPLE_ kind
    bool declareAlpha = true;  // false: no ExtraSamples tag for it
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = 0;  // 0: no Predictor tag
    bool tiled = false;
    uint16_t orientation = 0;  // 0: no Orientation tag
    int pages = 1;
    bool bigEndian = false;
    bool tags = false;  // description, resolution, ICC profile, EXIF, a private tag
    uint32_t width = 37, height = 23;
};

// A stored sample of the variant's pictures: every bit of the depth varies.
uint16_t variantSample(uint32_t x, uint32_t y, int sample, int page, uint16_t bits);

// Writes the variant; "" on success, else what failed.
std::string writeTiffVariant(const std::string& path, const KvTiffVariant& variant);

// Where stored pixel (x, y) of a width x height page appears upright under
// a TIFF orientation (1 to 8).
void uprightPosition(uint16_t orientation, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t* ux,
                     uint32_t* uy);

// Every sample of the first page of a file, pixels interleaved in stored
// order; empty when it cannot be read.
std::vector<uint16_t> firstPageSamples(const std::string& path);

// Compares a picture file after OK with the file before: the same pages,
// byte order and tags; on the first page every colour sample the same, one
// unassociated alpha sample after the colours whose value is
// expectedAlpha(upright x, upright y) scaled to the file's depth (or, when
// expectedAlpha is empty, any mask value scaled to it); every other page's
// compressed data the same. "" when all holds, else the first difference.
std::string compareWrittenBack(const std::string& before, const std::string& after,
                               const std::function<int(uint32_t, uint32_t)>& expectedAlpha);
