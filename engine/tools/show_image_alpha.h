// The editor's view renderings over the picture in its view buffer.
#pragma once
#include <cstddef>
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
    // The same for the row's pixels x0 .. x0 + count - 1 alone; `from` and
    // `px` point at pixel x0.
    bool render(const uint8_t* from, uint8_t* px, int y, int x0, int count) const;

    // The matte row y the view reads: the adjusted one in the matte views.
    const uint8_t* matteRow(int y) const { return matte_ + ptrdiff_t(y) * matteStep_; }
    // Whether blockFromMeans can ever give a block: the views whose
    // pixels over one matte value follow from the picture's block means.
    bool rendersBlocksFromMeans() const;
    // Rows of y0 .. y0 + rows - 1 in odd rows of checkerboard squares (0
    // without squares): the same for every block of a row of blocks, so
    // counted once for all.
    int oddRows(int y0, int rows) const;
    // A row of blocks of `factor` columns and `rows` rows over the box:
    // `differs` (width + 8 bytes) is nonzero where the matte differs from
    // its block's first byte, `top` the matte's first row, and `means` the
    // blocks' means (kvPictureBlocks: KV_PICTURE_BLOCK_BYTES a block).
    struct BlockRow {
        const uint8_t* differs;
        const uint8_t* top;
        int factor, blocks, rows, oddRows;
        const uint8_t* means;
    };
    // Writes the reduced pixel of each block whose matte is one value
    // throughout and whose pixels follow from the means, exactly as the
    // mean of its rendered pixels, and marks it in `fromMeans` (a byte a
    // block); the other blocks are left to be rendered.
    void takeBlocksFromMeans(const BlockRow& row, uint8_t* out, uint8_t* fromMeans) const;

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
    void tintBlocksFromMeans(const BlockRow& row, uint8_t* out, uint8_t* fromMeans) const;
    void squareBlocksFromMeans(const BlockRow& row, uint8_t* out, uint8_t* fromMeans) const;

    int side_ = 1;
    std::vector<uint8_t> columnOdd_;
    std::vector<int> oddColumnsBefore_;  // width + 1 running counts
    uint8_t colourBgr_[3] = {0, 0, 0};
};

// The picture row `from` darkened to 7/8 (halves to even) as the tint view
// darkens it into `dark`, and with the tint's addition to every colour byte
// (with saturation) into `tinted`; the fourth byte stays.
void darkenRow(const uint8_t* from, uint8_t* dark, uint8_t* tinted, int width, bool wideRows);

// For each colour byte of the picture row `from`, 1 in `atLeastDark` where
// it is at or above the checkerboard's dark grey and 1 in `atLight` where
// it is the light grey, else 0; 0 in both for the fourth byte. A CUT mark
// shows a square's grey, one less where the byte is below it.
void squareSteps(const uint8_t* from, uint8_t* atLeastDark, uint8_t* atLight, int width, bool wideRows);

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
                          float desaturation, int factor, unsigned char* reduced, int reducedStep,
                          const unsigned char* blocks, int blocksStep, bool wideRows);

// kvPictureBlocks with the build of the row loops chosen by the caller.
int pictureBlocks(const unsigned char* picture, int pictureStep, int width, int height, int factor,
                  unsigned char* blocks, int blocksStep, bool wideRows);

}  // namespace kvtools
