// The editor's view renderings over the picture in its view buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/img.h"
#include "tools/scale_alpha.h"

namespace kvtools {

// Side of a checkerboard square at a view zoom: max(3, 8 / zoom), whole
// pixels; a zoom of 0 or below (or not a number) gives the minimum. The rule
// itself is kvCheckerSide in the export header, which callers may read too.
int checkerSide(float zoom);

// The rendering of one view mode over a box of width x height, a row at a
// time: the adjusted matte and the checkerboard's columns are made once,
// then any worker renders any row. A mode outside KvViewMode renders
// nothing. Raises BadArgument for a colour view without its colour.
class ViewRows {
public:
    ViewRows(const uint8_t* mask, int maskStep, int width, int height, int phaseX, int phaseY,
             const MatteAdjust& adjust, int mode, const uint8_t* colour, bool checkerboard, float zoom, bool wideRows);
    ~ViewRows();
    bool renders() const { return mode_ != 0; }
    // Row y of the box, in place; false when a primitive refused it.
    bool render(uint8_t* px, int y) const;
    // Row y rendered from the picture's row `from` into `px` (which may be
    // `from`): the picture is read once, the rendering written once.
    bool render(const uint8_t* from, uint8_t* px, int y) const;

private:
    int mode_;
    int width_;
    int phaseY_;
    bool wide_;
    bool checkerboard_;
    bool pictureWhereHigh_;
    const uint8_t* matte_;
    int matteStep_;
    std::unique_ptr<GIMG<uchar>> adjusted_;
    int side_ = 1;
    std::vector<uint8_t> columnOdd_;
    uint8_t colourBgr_[3] = {0, 0, 0};
};

// kvShowImageAlpha with the build of its row loops chosen by the caller: the
// export takes the AVX2 build where the processor has it, the baseline build
// otherwise. Both give the same bytes.
int showImageAlpha(unsigned char* view, int viewStep, int width, int height, int phaseX, int phaseY,
                   const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo, float feather,
                   int edgeShift, int mode, const unsigned char* colour, bool checkerboard, float zoom, bool wideRows);

// kvShowImageAlphaReduced with the build of the row loops chosen by the
// caller, as above.
int showImageAlphaReduced(const unsigned char* picture, int pictureStep, int width, int height, int phaseX, int phaseY,
                          const unsigned char* mask, int maskStep, unsigned char levelHi, unsigned char levelLo,
                          float feather, int edgeShift, int mode, const unsigned char* colour, bool checkerboard,
                          float zoom, const unsigned char* keepColour, int keepColourStep, float keepOpacity,
                          float desaturation, int factor, unsigned char* reduced, int reducedStep, bool wideRows);

}  // namespace kvtools
