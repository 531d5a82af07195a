/*
 * Segments the band rectangle of a record with GrabCut on a reduced copy and writes the outcome
 * back into the record's trimap. computeAlphaGrabCutPyramid saves the band's bytes, runDriver
 * splits them into hard marks and working values, and grabCutPyramidLevel runs the session at the
 * coarse level and upsamples. The session stays in the record between calls, so finishGrabCutAlpha
 * has to be called at the end to delete it.
 */
#include "legacy/grabcut/grabcut_driver.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/image_pyramid.h"
#include "core/progress_stack.h"
#include "legacy/progress/progress_kick.h"

namespace {

constexpr int kKickTotal = 10000;
constexpr int kKickStep = 10;
constexpr double kCoarsestSide = 400.0;
constexpr int kPictureBytes = 4;
constexpr int kFailureBase = -1000;

bool bandInPicture(const KVPSStructMsk2* r) {
    if (!r || !r->image || !r->trimap || !r->marksBackup) return false;
    if (r->bandWidth < 1 || r->bandHeight < 1 || r->bandX < 0 || r->bandY < 0) return false;
    // Added in 64 bits, so a large bandX plus bandWidth cannot wrap round and pass the test.
    return int64_t(r->bandX) + r->bandWidth <= r->width && int64_t(r->bandY) + r->bandHeight <= r->height;
}

bool bandUsable(const KVPSStructMsk2* r) {
    return bandInPicture(r) && grabCutLevel(std::max(r->bandWidth, r->bandHeight)) >= 0;
}

uchar* bandRow(uchar* base, int step, const KVPSStructMsk2& r, int y) {
    return base + ptrdiff_t(r.bandY + y) * step + r.bandX;
}

// Returned by reference, so the level step can put another session into the record; a null slot
// means no session yet.
GrabCutSession*& sessionSlot(KVPSStructMsk2& r) { return reinterpret_cast<GrabCutSession*&>(r.reserved); }

void restoreBand(KVPSStructMsk2& r, const std::vector<uchar>& entry) {
    for (int y = 0; y < r.bandHeight; ++y)
        std::copy_n(entry.data() + size_t(y) * r.bandWidth, r.bandWidth, bandRow(r.trimap, r.trimapStep, r, y));
}

int runDriver(KVPSStructMsk2& r, int mode, const std::vector<uchar>& entry) {
    const int w = r.bandWidth, h = r.bandHeight;
    std::vector<uchar> rgb[3], hard(size_t(w) * h);
    for (int c = 0; c < 3; ++c) {
        rgb[c].resize(size_t(w) * h);
        // Plane 0 is R (picture byte 2): the order the session's image takes.
        for (int y = 0; y < h; ++y) {
            const uchar* px = r.image + ptrdiff_t(r.bandY + y) * r.imageStep + ptrdiff_t(r.bandX) * kPictureBytes;
            for (int x = 0; x < w; ++x) rgb[c][size_t(y) * w + x] = px[kPictureBytes * x + (2 - c)];
        }
    }
    for (int y = 0; y < h; ++y) {
        uchar* t = bandRow(r.trimap, r.trimapStep, r, y);
        for (int x = 0; x < w; ++x) {
            // Bit 0 is the hard mark and must be read before the next line overwrites it with bit
            // 1. A byte of 254 gives hard 0 and working value 255; a byte of 1 gives hard 255 and
            // working value 0.
            hard[size_t(y) * w + x] = (t[x] & 1) ? 255 : 0;
            t[x] = uchar((t[x] & 0xFE) | ((t[x] >> 1) & 1));
        }
    }
    GIMG<uchar> p0(w, h, rgb[0].data(), w), p1(w, h, rgb[1].data(), w), p2(w, h, rgb[2].data(), w);
    GIMG<uchar>* planes[3] = {&p0, &p1, &p2};
    GIMG<uchar> hardPlane(w, h, hard.data(), w);
    // Wraps the trimap's own memory, so the level step changes the record directly; the entry copy
    // is what makes that reversible.
    GIMG<uchar> band(w, h, bandRow(r.trimap, r.trimapStep, r, 0), r.trimapStep);
    grabCutPyramidLevel(planes, &hardPlane, &band, &sessionSlot(r), mode);
    for (int y = 0; y < h; ++y) {
        uchar* t = bandRow(r.trimap, r.trimapStep, r, y);
        const uchar* e = entry.data() + size_t(y) * w;
        const uchar* m = hard.data() + size_t(y) * w;
        // Hard pixels get their entry byte back. The others drop bit 0, so a result of 255 is
        // stored as 254 and the next call does not take it for a hard mark.
        for (int x = 0; x < w; ++x) t[x] = m[x] ? e[x] : uchar(t[x] & 0xFE);
        std::copy_n(t, w, bandRow(r.marksBackup, r.marksBackupStep, r, y));
    }
    return 1;
}

}  // namespace

int grabCutLevel(int longest) {
    if (longest <= 100 || longest >= 3200) return -1;
    // Truncation towards zero keeps small bands at level 0, full size: 150 gives log2(0.375) =
    // -1.4, cut to -1, plus 1 is 0. A side of 1000 gives 1.3, cut to 1, so level 2.
    return std::min(5, int(std::log(double(longest) / kCoarsestSide) / std::log(2.0)) + 1);
}

GrabCutSession* newGrabCutSession(int width, int height) { return grabCutSessionCreate(width, height); }

int grabCutPyramidLevel(GIMG<uchar>* const planes[3], GIMG<uchar>* hard, GIMG<uchar>* band, GrabCutSession** slot,
                        int) {
    const int level = grabCutLevel(std::max(planes[0]->roiWidth, planes[0]->roiHeight));
    if (level < 0) return 0;
    ImagePyramid pyramid;
    pyramid.build(planes, hard, band, level);
    IMG<uchar, 1>* coarse[3] = {pyramid.plane(0, level), pyramid.plane(1, level), pyramid.plane(2, level)};
    const int wL = coarse[0]->roiWidth, hL = coarse[0]->roiHeight;
    // A session made for another size would be run out of its bounds.
    if (*slot && ((*slot)->width != wL || (*slot)->height != hL)) {
        // The slot is cleared at once, so a failed allocation below cannot leave it pointing at a
        // deleted session.
        grabCutSessionDelete(*slot);
        *slot = nullptr;
    }
    if (!*slot) *slot = newGrabCutSession(wL, hL);
    std::vector<uchar> rgb(size_t(wL) * hL * 3);
    for (int y = 0; y < hL; ++y)
        for (int x = 0; x < wL; ++x)
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * wL + x) * 3 + c] = coarse[c]->roiRow(y)[x];
    IMG<uchar, 1>* bandL = pyramid.alpha(level);
    IMG<uchar, 1>* hardL = pyramid.trimap(level);
    grabCutSessionRun(rgb.data(), wL * 3, wL, hL, bandL->roi, bandL->step, hardL->roi, hardL->step, *slot);
    progressStackTick();
    for (int k = level; k >= 1; --k) pyramid.upsampleLevel(k);
    pyramid.release();
    return 1;
}

int computeAlphaGrabCutPyramid(KVPSStructMsk2* rec, int mode) {
    ProgressKickDisarm disarm;
    if (!bandUsable(rec)) return kGrabCutBandRefused;
    progressKickSetup(rec->progress, rec->progressUser, kKickTotal, kKickStep);
    std::vector<uchar> entry;
    try {
        // The band is still unchanged here, so running out of memory needs no restore.
        entry.resize(size_t(rec->bandWidth) * rec->bandHeight);
        for (int y = 0; y < rec->bandHeight; ++y)
            std::copy_n(bandRow(rec->trimap, rec->trimapStep, *rec, y), rec->bandWidth,
                        entry.data() + size_t(y) * rec->bandWidth);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // On failure the band goes back to its entry bytes.
    try {
        // runDriver writes the marks backup only after its last step that can throw, so restoring
        // the trimap band is enough. A thrown 7 comes back as -993.
        return runDriver(*rec, mode, entry);
    } catch (int code) {
        restoreBand(*rec, entry);
        return code + kFailureBase;
    } catch (const std::bad_alloc&) {
        restoreBand(*rec, entry);
        return -1;
    } catch (...) {
        restoreBand(*rec, entry);
        return kFailureBase;
    }
}

// Bit 0 ends up set only on the settled bytes 1 and 255, which runDriver would read as hard
// background and hard foreground; 129 becomes 128 and stays open.
uchar finishedGrabCutByte(uchar c) {
    if (c <= 1) return 1;
    if (c >= 254) return 255;
    return uchar(c & 0xFE);
}

void finishGrabCutAlpha(KVPSStructMsk2* rec) {
    if (!rec) return;
    // Deleted before the band is checked, so a record with an unfit band still gives up its
    // session.
    grabCutSessionDelete(sessionSlot(*rec));
    sessionSlot(*rec) = nullptr;
    if (!bandInPicture(rec)) return;
    for (int y = 0; y < rec->bandHeight; ++y) {
        uchar* t = bandRow(rec->trimap, rec->trimapStep, *rec, y);
        uchar* b = bandRow(rec->marksBackup, rec->marksBackupStep, *rec, y);
        for (int x = 0; x < rec->bandWidth; ++x) b[x] = t[x] = finishedGrabCutByte(t[x]);
    }
}
