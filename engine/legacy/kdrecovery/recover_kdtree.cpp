/*
 * Runs the KD-tree foreground recovery for one record's region. The entry point checks the record,
 * arms the progress counter and turns exceptions into return codes. The work has a fixed order:
 * take the mark bit out of the trimap while building the fixed mask from it, count the marks or
 * add the border band, split the colours into planes, build the tree, then recover its pass 1 and
 * pass 0 leaves. The trimap stays edited throughout, so the guard that restores it must outlive
 * the tiler and both passes.
 */
#include <new>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "cfmatting/kcfmatt.h"
#include "legacy/kdrecovery/kd_recovery.h"
#include "legacy/progress/progress_kick.h"

namespace {

constexpr int kKickTotal = 10000;
constexpr int kKickStep = 10;
constexpr uchar kFixed = 255;
constexpr uchar kKeepMark = 255;
constexpr uchar kCutLabel = 0;  // CUT 1 once bit 0 repeats bit 1
constexpr uchar kComputeMark = 126;
constexpr int kMinFreePixels = 3;
constexpr int kDone = 1;
constexpr int kOutOfMemory = -1;
constexpr int kOtherFailure = -1000;
constexpr int kPictureBytes = 4;

bool recordUsable(const KVPSStructMsk2* r) {
    if (!r || !r->image || !r->trimap || !r->colour) return false;
    if (r->roiWidth < 1 || r->roiHeight < 1 || r->roiX < 0 || r->roiY < 0) return false;
    // The sums are taken in 64 bits so that a large offset plus a size cannot wrap past the check.
    if (int64_t(r->roiX) + r->roiWidth > r->width || int64_t(r->roiY) + r->roiHeight > r->height) return false;
    // Only the border band reads the marks backup, so it may be null when regionMode is 0.
    return r->regionMode == 0 || r->marksBackup;
}

uchar* regionRow(uchar* base, int step, int x, int y, int pixelBytes) {
    return base + ptrdiff_t(y) * step + ptrdiff_t(x) * pixelBytes;
}

// The region of the trimap with its mark bit taken out, and put back from
// the entry copy when the guard goes: only bit 0 changes in between, so the
// trimap leaves exactly as it came, whatever ends the run.
class MarksOut {
public:
    MarksOut(KVPSStructMsk2& r, std::vector<uchar>& fixed) : r_(r), w_(r.roiWidth), h_(r.roiHeight) {
        // Allocated before the loop touches the trimap: if this throws, the destructor does not
        // run and there is nothing to restore.
        entry_.resize(size_t(w_) * h_);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h_; ++y) {
            uchar* t = row(y);
            uchar* e = entry_.data() + size_t(y) * w_;
            uchar* m = fixed.data() + size_t(y) * w_;
            for (int x = 0; x < w_; ++x) {
                e[x] = t[x];
                // Bit 0 says whether the pixel is fixed, and must be read before the next
                // statement overwrites it.
                m[x] = (t[x] & 1) ? kFixed : 0;
                // Bit 0 becomes a copy of bit 1: 255 stays 255, 1 becomes 0 and 126 becomes 127.
                t[x] = uchar((t[x] & 0xFE) | ((t[x] >> 1) & 1));
            }
        }
    }
    ~MarksOut() {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h_; ++y) {
            uchar* t = row(y);
            const uchar* e = entry_.data() + size_t(y) * w_;
            for (int x = 0; x < w_; ++x) t[x] = uchar((t[x] & 0xFE) | (e[x] & 1));
        }
    }
    MarksOut(const MarksOut&) = delete;
    MarksOut& operator=(const MarksOut&) = delete;

private:
    uchar* row(int y) { return regionRow(r_.trimap, r_.trimapStep, r_.roiX, r_.roiY + y, 1); }
    KVPSStructMsk2& r_;
    int w_, h_;
    std::vector<uchar> entry_;
};

bool enoughMarks(const KVPSStructMsk2& r, const std::vector<uchar>& fixed) {
    int64_t keep = 0, cut = 0, free = 0;
#pragma omp parallel for schedule(static) reduction(+ : keep, cut, free)
    for (int y = 0; y < r.roiHeight; ++y) {
        const uchar* t = regionRow(r.trimap, r.trimapStep, r.roiX, r.roiY + y, 1);
        const uchar* m = fixed.data() + size_t(y) * r.roiWidth;
        for (int x = 0; x < r.roiWidth; ++x) {
            // Labels count only on fixed pixels. A free 254 has become 255 by now and would
            // otherwise pass for a keep mark.
            if (m[x] != kFixed) {
                ++free;
            } else {
                keep += t[x] == kKeepMark;
                cut += t[x] == kCutLabel;
            }
        }
    }
    return free >= kMinFreePixels && cut >= 1 && keep >= 1;
}

int recoverOverTree(KVPSStructMsk2& r) {
    const int w = r.roiWidth, h = r.roiHeight;
    std::vector<uchar> fixed(size_t(w) * h);
    // Fills `fixed` as well as editing the trimap, so it comes before the mark count and the
    // border band.
    MarksOut marks(r, fixed);
    if (r.regionMode == 0) {
        if (!enoughMarks(r, fixed)) return kDone;
    } else {
        fixRegionBorderBand(r, fixed.data());
    }
    std::vector<uchar> bgr[3];
    for (auto& p : bgr) p.resize(size_t(w) * h);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        const uchar* px = regionRow(r.image, r.imageStep, r.roiX, r.roiY + y, kPictureBytes);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) bgr[c][size_t(y) * w + x] = px[kPictureBytes * x + c];
    }
    KCFMatt solver;
    uchar* planes[3] = {bgr[0].data(), bgr[1].data(), bgr[2].data()};
    // The tiler works in region coordinates: its pointers start at the region's corner, while
    // trimap and colour keep their whole-picture steps.
    KDRecoveryTiler tiler(fixed.data(), w, planes, w, regionRow(r.trimap, r.trimapStep, r.roiX, r.roiY, 1),
                          r.trimapStep, regionRow(r.colour, r.colourStep, r.roiX, r.roiY, kPictureBytes), r.colourStep,
                          w, h, &solver);
    tiler.split(tiler.root);
    const int first = recoverForegroundKDLeaf(&tiler, tiler.root, 1);
    // Pass 0 starts only when the pass 1 walk has returned success.
    if (first != kDone) return first;
    return recoverForegroundKDLeaf(&tiler, tiler.root, 0);
}

}  // namespace

void fixRegionBorderBand(const KVPSStructMsk2& r, uchar* fixed) {
    // The matrix wraps the caller's mask without copying it, so the rectangle is drawn straight
    // into `fixed`.
    cv::Mat mask(r.roiHeight, r.roiWidth, CV_8UC1, fixed);
    cv::rectangle(mask, cv::Point(0, 0), cv::Point(r.roiWidth - 1, r.roiHeight - 1), cv::Scalar(kFixed),
                  2 * r.regionMode + 4, cv::LINE_8);
#pragma omp parallel for schedule(static)
    // Has to follow the drawing, or the band would cover the COMPUTE marks again.
    for (int y = 0; y < r.roiHeight; ++y) {
        const uchar* b = regionRow(r.marksBackup, r.marksBackupStep, r.roiX, r.roiY + y, 1);
        uchar* m = fixed + size_t(y) * r.roiWidth;
        for (int x = 0; x < r.roiWidth; ++x)
            if (b[x] == kComputeMark) m[x] = 0;
    }
}

int kvRecoverForegroundKDTree(KVPSStructMsk2* rec) {
    // The counter gets the caller's callback for this run only.
    ProgressKickDisarm disarm;
    if (!recordUsable(rec)) return kOtherFailure;
    try {
        // Comes after the check because it reads the callback from the record.
        progressKickSetup(rec->progress, rec->progressUser, kKickTotal, kKickStep);
        return recoverOverTree(*rec);
    } catch (int code) {
        return code;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kOtherFailure;
    }
}
