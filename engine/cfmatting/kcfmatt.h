// Closed-form matting: the alpha of the unknown pixels of a plane set is the
// minimiser of the matting Laplacian energy over all 3x3 windows touching an
// unknown pixel, with a soft quadratic pull of every known pixel towards its
// given alpha. One object serves one solve: construct, set the fields,
// solveUnknown, destroy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/img.h"

struct KCFMattBand;

class KCFMatt {
public:
    // Work arrays, plain heap arrays (new[]/delete[]); null when not held.
    float* tripletValues = nullptr;  // affinity of each stored window entry
    float* degree = nullptr;         // per pixel: sum of its affinities over all active windows
    int32_t* tripletRows = nullptr;  // pixel index (y * width + x) of each entry's row
    int32_t* tripletCols = nullptr;  // pixel index of each entry's column, never below its row
    int32_t* pixelToVar = nullptr;   // per pixel: variable number of a band pixel
    uint8_t* varWeight = nullptr;    // per variable: known-map value (constraint weight)
    uint8_t* varAlpha = nullptr;     // per variable: alpha-plane value
    bool useDirectSolver = true;     // false: conjugate gradient
    float* result = nullptr;         // per variable (+8 slack): solved alpha, 0..255
    double epsilon = 1e-7;           // regulariser of the window colour covariance
    uint8_t lo = 0;
    uint8_t hi = 255;
    // Not read by the solve below; the level variants read it as a strength,
    // hence a float (whole numbers here).
    float level = 0.0f;

    // Size limits of one solve: exactly at the limit is accepted.
    static constexpr int64_t kMaxEntries = 400000000;
    static constexpr int64_t kMaxVariables = 2000000;
    static constexpr int kEntriesPerWindowReserved = 50;
    static constexpr int kEntriesPerWindow = 45;

    KCFMatt();
    ~KCFMatt();
    KCFMatt(const KCFMatt&) = delete;
    KCFMatt& operator=(const KCFMatt&) = delete;

    // Solves the unknown pixels (known-map value 0) of the alpha plane.
    // planes: three 8-bit colour planes sharing planeStep. The alpha plane
    // is read at the band pixels and written at the unknown pixels only.
    // Returns 0 after a solve, 4 when there is no active window (alpha
    // untouched). Throws int -1 (too large), 121/122/123/125 (solver),
    // 102/103 (image failures), "CProgMsg - proggress " (progress callback),
    // std::bad_alloc.
    int solveUnknown(const uchar* const* planes, int planeStep, int width, int height, uchar* knownMap,
                     int knownMapStep, uchar* alpha, int alphaStep);

    // solveUnknown in two halves. The system depends only on the colours and
    // the known map, the right-hand side on the alpha of the band: so
    // prepareUnknown builds and factorises the system (it reads neither
    // alpha nor anything written later), and solvePrepared reads the alpha
    // plane, solves and writes the unknown pixels, as solveUnknown would
    // with the same known map. prepareUnknown returns what solveUnknown
    // returns when nothing is solved (4) or 0, then solvePrepared must
    // follow (and returns 0); both throw what solveUnknown throws.
    int prepareUnknown(const uchar* const* planes, int planeStep, int width, int height, uchar* knownMap,
                       int knownMapStep);
    int solvePrepared(uchar* alpha, int alphaStep);
    // Frees every work buffer and the result; the object stays usable.
    void releaseBuffers();

    // In place: each pixel becomes the minimum of its in-image 3x3 neighbourhood.
    void maskNeighbourhood3x3(IMG<uchar, 1>& mask);

    // Window pass: fills the entry arrays and degree for every active window
    // (mask 0 at an interior pixel). Returns 0, or 4 when nothing is to be
    // done; throws int -1 above kMaxEntries.
    int buildLaplacian(IMG<uchar, 1>& mask, const uchar* const* planes, int planeStep, int* entryCount);

    // Assembles the band system from the entries and solves it into result.
    // Erodes mask once more (it ends 0 exactly on the band). Returns 0 or throws.
    int solve(int width, int height, int entryCount, IMG<uchar, 1>& knownMap, IMG<uchar, 1>& mask,
              IMG<uchar, 1>& alpha);

    // Entries reserved for a plane of width x height whose interior mask
    // bytes sum to interiorMaskSum (50 per active window).
    static int64_t entryCapacity(int width, int height, double interiorMaskSum);
    // Throw int -1 above the limits.
    static void checkEntryCapacity(int64_t capacity);
    static void checkVariableCount(int64_t variables);

    // Foreground/background colour extraction over the three 8-bit channels
    // (read, then overwritten with F, or with B when background is non-zero)
    // guided by the 8-bit alpha. Reads and writes none of the fields above.
    // Implemented in fb_extract.cpp.
    static int CompFBExtract(std::vector<cv::Mat>& channels, uchar background, const cv::Mat& alpha);

    // --- Routines of the older solves, which no deliverable calls. They are
    // members of this class by name, so they are declared here, but they are
    // defined on the legacy floor (engine/legacy/cfvariants/ and, for
    // solveFBColours, engine/legacy/fbsolve/), and nothing below that floor
    // may call them: the floors' own link check fails if one does.
    // Variants that take their known pixels from the alpha levels lo and hi.
    // Stretches alpha by the levels, then solves every pixel that is neither
    // 0 nor 255. Returns 0 when solved, 2 for fewer than 10 or more than
    // 25,000,000 pixels (nothing changed), 4 when there is nothing to solve.
    int solveFromLevels(const uchar* const* planes, int planeStep, int width, int height, IMG<uchar, 1>& alpha);
    // Locally adaptive sharpening by `level`; the outer 2 pixels keep their bytes.
    void sharpenAlpha(IMG<uchar, 1>& alpha);
    // solveFromLevels on a copy of the caller's alpha buffer, sharpened when
    // `level` exceeds 0.2, copied back. Returns solveFromLevels' result;
    // an unsolved alpha (2 or 4) is copied back stretched but not sharpened.
    int solveLevels(const uchar* const* planes, int planeStep, int width, int height, uchar* alpha, int alphaStep);
    // In row order every pixel with variableMask 0 takes the next solution
    // value; where known is also 0, out becomes it truncated toward zero.
    static void writeBackAlpha(const float* solution, int width, int height, const IMG<uchar, 1>& known,
                               const IMG<uchar, 1>& variableMask, IMG<uchar, 1>& out);
    // The same solve from three float planes (values used as they are),
    // through buildLaplacian_32f; 2 only above 25,000,000 pixels.
    int solveFromLevels_32f(IMG<float, 1>* const planes[3], IMG<uchar, 1>& alpha);
    // Window pass over three float planes, 81 entries reserved per window.
    // Returns 0, or 4 with entryCount the reserved count when that is not
    // positive; throws int -1 above kMaxEntries.
    int buildLaplacian_32f(GIMG<uchar>& windowMask, IMG<float, 1>* const planes[3], int* entryCount);
    // Window pass over an interleaved 3-byte image of the mask's size, as
    // buildLaplacian_32f. Frees entry arrays still held from an earlier pass.
    int buildLaplacian_8u_C3(GIMG<uchar>& windowMask, const uchar* rgb, int rgbStep, int* entryCount);
    // known = 255 where alpha is at or beyond the levels (after stretching
    // alpha by them when `stretch`), foreground = 255 at the high end.
    int knownMaskFromLevels(bool stretch, IMG<uchar, 1>& alpha, IMG<uchar, 1>& known, IMG<uchar, 1>& foreground);
    // Builders that fill the entry arrays in another layout call this, so
    // that the solve sorts their entries instead of reading them by window.
    void forgetWindowIndex() { windowAt_.clear(); }
    // The 3x3 window whose top-left element is given; `gap` is the distance
    // in elements (bytes for the interleaved form) from the end of one
    // window row to the start of the next. 8-bit forms scale by 1/255; the
    // interleaved form writes channel c of pixel k at c * 9 + k.
    static void gatherWindow_32s(const int32_t* topLeft, int gap, int32_t out[9]);
    static void gatherWindow_32f(const float* topLeft, int gap, double out[9]);
    static void gatherWindow_8u(const uchar* topLeft, int gap, double out[9]);
    static void gatherWindow_8u_C3(const uchar* topLeft, int gap, double out[27]);
    // Pixel numbers of the window centred on (x, y), row order.
    static void windowIndices(int x, int y, int width, int32_t out[9]);
    // Foreground (or, with `background`, background) colours of a cell from
    // its three planes and alpha, written over the planes' interior; the
    // outer frame keeps its bytes. Returns 0, or 10 when a sparse product
    // fails (nothing written). Throws KvBase::KVRC 6 for a cell under 3 x 3
    // and 11 when the system is too large, 121/122/123 when the direct
    // solver fails. Defined under engine/legacy/fbsolve/.
    int solveFBColours(GIMG<uchar>* const planes[3], bool background, GIMG<uchar>* alpha);

private:
    // Window number of each active window's centre pixel (-1 elsewhere),
    // kept by buildLaplacian for the solve; empty after another builder.
    std::vector<int32_t> windowAt_;
    // The assembled band system, from assembleBand to solveBand.
    std::unique_ptr<KCFMattBand> band_;

    // The two halves of solve: the band system from the entries (factorised
    // for the direct solver), then its solve from the alpha at the band
    // pixels into result. Both throw as solve.
    void assembleBand(int width, int height, int entryCount, IMG<uchar, 1>& knownMap, IMG<uchar, 1>& mask);
    void solveBand(const IMG<uchar, 1>& alpha);
    // buildLaplacian; without pixel pairs the entries' rows and columns
    // are left unset (null), as the solve reads entries by window.
    int buildWindowEntries(IMG<uchar, 1>& mask, const uchar* const* planes, int planeStep, int* entryCount,
                           bool withPixelPairs);
    void sumDegrees(int width, int height, const std::vector<int32_t>& windowAt, const std::vector<float>& lower);
    // Merged rows from the entries as buildLaplacian lays them out (45 per
    // window, windows in raster order), rows in parallel. Returns the count.
    int mergeWindowEntries(int width, int height, std::vector<int>& rowBegin);
    // Per row of the mask, the count of zero bytes in the rows above it;
    // the last element holds them all. Rows are counted in parallel.
    static std::vector<int64_t> zerosBeforeRows(const IMG<uchar, 1>& mask, int width, int height);
    // Column and value arrays of `count` entries (at least one), both or none.
    static void allocateEntries(int count, int32_t*& columns, float*& values);
    // Merged rows from entries in any order: a stable sort by row and
    // column, equal pairs summed in the order they were added.
    int mergeSortedEntries(int pixels, int entries, std::vector<int>& rowBegin);
    // The solved band into the unknown pixels (known-map value 0) of alpha,
    // truncated toward zero.
    void writeBandAlpha(uchar* alpha, int alphaStep) const;
    void releaseTriplets();
    void releaseAll();
};
