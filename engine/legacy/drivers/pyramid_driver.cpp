/*
 * Recomputes alpha inside a record's region, writing into its trimap. The entry bytes are copied
 * first, then solveRegion() splits each byte into a fixed/free flag and a plain label, gathers the
 * colours and runs kvMapAlphaProc(). Bit 0 of each byte tells marks from computed alpha, so it is
 * put back from the entry copy after the solve; after an exception the whole region is restored.
 */
#include <new>
#include <vector>

#include "compute/multilevel_solve.h"
#include "legacy/drivers/earlier_drivers.h"

namespace {

constexpr uchar kFixed = 255;
constexpr uchar kKeepLabel = 255;
constexpr uchar kCutLabel = 0;
constexpr uchar kComputeLabel = 127;
// Fewer free pixels than this leave the region unchanged, unless a frame is in use.
constexpr int kMinFree = 3;
constexpr int kPictureBytes = 4;

bool recordUsable(const KVPSStructMsk2* r) {
    if (!r || !r->image || !r->trimap || r->roiWidth < 1 || r->roiHeight < 1 || r->roiX < 0 || r->roiY < 0)
        return false;
    // The sums are formed in 64 bits so that a huge offset cannot overflow and pass the bounds
    // test.
    return int64_t(r->roiX) + r->roiWidth <= r->width && int64_t(r->roiY) + r->roiHeight <= r->height &&
           r->regionMode >= 0;
}

// A view of the record's region; rows point straight into the trimap, so writes change the record.
struct Region {
    KVPSStructMsk2& r;
    uchar* row(int y) const { return r.trimap + ptrdiff_t(r.roiY + y) * r.trimapStep + r.roiX; }
    int w() const { return r.roiWidth; }
    int h() const { return r.roiHeight; }
};

// Bit 0 back from the entry copy: marks are odd again, computed bytes even.
void restoreMarkBits(const Region& g, const std::vector<uchar>& entry) {
#pragma omp parallel for schedule(static)
    for (int y = 0; y < g.h(); ++y) {
        uchar* t = g.row(y);
        const uchar* e = entry.data() + size_t(y) * g.w();
        for (int x = 0; x < g.w(); ++x) t[x] = uchar((t[x] & 0xFE) | (e[x] & 1));
    }
}

void restoreEntry(const Region& g, const std::vector<uchar>& entry) {
    for (int y = 0; y < g.h(); ++y) std::copy_n(entry.data() + size_t(y) * g.w(), g.w(), g.row(y));
}

// Solving needs at least 3 free pixels and one fixed pixel of each label. The labels must already
// be normalised to 255 and 0, since raw mark bytes would not all match.
bool enoughMarks(const Region& g, const std::vector<uchar>& fixed) {
    int64_t keep = 0, cut = 0, free = 0;
#pragma omp parallel for schedule(static) reduction(+ : keep, cut, free)
    for (int y = 0; y < g.h(); ++y) {
        const uchar* t = g.row(y);
        const uchar* m = fixed.data() + size_t(y) * g.w();
        for (int x = 0; x < g.w(); ++x) {
            if (m[x] != kFixed) {
                ++free;
                continue;
            }
            keep += t[x] == kKeepLabel;
            cut += t[x] == kCutLabel;
        }
    }
    return free >= kMinFree && keep >= 1 && cut >= 1;
}

int solveRegion(KVPSStructMsk2& r, int refine, const std::vector<uchar>& entry) {
    const Region g{r};
    const int w = g.w(), h = g.h();
    std::vector<uchar> fixed(size_t(w) * h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        uchar* t = g.row(y);
        uchar* m = fixed.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            // The flag must be taken before the next line rewrites bit 0: an even 254 becomes 255
            // there and would then pass for a mark.
            m[x] = (t[x] & 1) ? kFixed : 0;
            // Copies bit 1 into bit 0 to get plain labels: 1 becomes 0, 126 becomes 127 and 255
            // stays 255.
            t[x] = uchar((t[x] & 0xFE) | ((t[x] >> 1) & 1));
        }
    }
    // A non-zero regionMode is a frame width in pixels. Pixels within it are held fixed unless
    // labelled 127, so existing alpha there borders the solve. With a frame of 4 and a width of
    // 100, these are columns 0..3 and 96..99. The mark count is not checked in this case.
    const int frame = r.regionMode;
    if (frame != 0) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            const uchar* t = g.row(y);
            uchar* m = fixed.data() + size_t(y) * w;
            const bool edgeRow = y < frame || y >= h - frame;
            for (int x = 0; x < w; ++x)
                if ((edgeRow || x < frame || x >= w - frame) && t[x] != kComputeLabel) m[x] = kFixed;
        }
    } else if (!enoughMarks(g, fixed)) {
        // Only bit 0 has changed so far, so this brings back the exact entry bytes.
        restoreMarkBits(g, entry);
        return 1;
    }
    std::vector<uchar> bgr[3];
    for (int c = 0; c < 3; ++c) {
        bgr[c].resize(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            // Image rows are addressed in whole-picture coordinates, four bytes per pixel, of
            // which the first three are used.
            const uchar* px = r.image + ptrdiff_t(r.roiY + y) * r.imageStep + ptrdiff_t(r.roiX) * kPictureBytes;
            for (int x = 0; x < w; ++x) bgr[c][size_t(y) * w + x] = px[kPictureBytes * x + c];
        }
    }
    GIMG<uchar> p0(w, h, bgr[0].data(), w), p1(w, h, bgr[1].data(), w), p2(w, h, bgr[2].data(), w);
    GIMG<uchar>* colour[3] = {&p0, &p1, &p2};
    GIMG<uchar> known(w, h, fixed.data(), w);
    // Alpha is set up on the trimap's own rows and step, while the flags and colours use packed
    // local buffers.
    GIMG<uchar> alpha(w, h, g.row(0), r.trimapStep);
    kvMapAlphaProc(colour, &known, &alpha, refine, true);
    restoreMarkBits(g, entry);
    return 1;
}

}  // namespace

int kvKeepCutToAlphaPyramid(KVPSStructMsk2* rec, int refine) {
    if (!recordUsable(rec)) return kPyramidDriverBadRecord;
    const Region g{*rec};
    std::vector<uchar> entry;
    try {
        entry.resize(size_t(g.w()) * g.h());
        for (int y = 0; y < g.h(); ++y) std::copy_n(g.row(y), g.w(), entry.data() + size_t(y) * g.w());
    } catch (const std::bad_alloc&) {
        // Nothing has been modified yet, so there is nothing to restore.
        return -1;
    }
    // A failure must not leave CUT marks at 0 and COMPUTE at 127: the
    // region goes back to its entry bytes.
    try {
        return solveRegion(*rec, refine, entry);
    } catch (int code) {
        restoreEntry(g, entry);
        return code;
    } catch (const std::bad_alloc&) {
        restoreEntry(g, entry);
        return -1;
    } catch (...) {
        restoreEntry(g, entry);
        return -1000;
    }
}
