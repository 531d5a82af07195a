/*
 * Runs one synthetic composite through a chosen compute path and returns the result code with the
 * planes as the call left them. The engine paths share one route: copy the planes, point a record
 * at them, set quick mode, adjust the record, call, then move the planes out. The reference path
 * skips all that and calls the closed-form solver directly, then converts its alpha to the same
 * mask bytes so that the outputs can be compared.
 */
#include "quality_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cfmatting/kcfmatt.h"
#include "kv_recover.h"
#include "kvivarnel.h"

namespace kvquality {
namespace {

// Margin of the region path around the band: more than the region's frame,
// which the phases hold at a reduced resolution.
constexpr int kRegionMargin = 48;

struct Planes {
    std::vector<uint8_t> image, trimap, colour, backup;
};

// Picture and colour buffer start equal but are separate copies, as are trimap and backup, so a
// write through one pointer of the record leaves its twin unchanged.
Planes planesOf(const kvsynth::Composite& c) {
    Planes p;
    p.image = c.bgra;
    p.trimap = c.trimap;
    p.colour = c.bgra;
    p.backup = c.trimap;
    return p;
}

// The record holds bare pointers into p, so p must outlive the call and its vectors must not be
// resized meanwhile.
KVPSStructMsk2 recordOver(Planes& p, const kvsynth::Composite& c) {
    KVPSStructMsk2 rec{};
    rec.image = p.image.data();
    rec.imageStep = c.width * 4;
    rec.trimap = p.trimap.data();
    rec.trimapStep = c.width;
    rec.colour = p.colour.data();
    rec.colourStep = c.width * 4;
    rec.marksBackup = p.backup.data();
    rec.marksBackupStep = c.width;
    rec.width = c.width;
    rec.height = c.height;
    rec.roiX = 0;
    rec.roiY = 0;
    rec.roiWidth = c.width;
    rec.roiHeight = c.height;
    rec.regionMode = 0;
    rec.mergeMode = 2;
    return rec;
}

// Moves the mask and colour out of p, so p is spent afterwards.
RunOutput finish(int result, Planes& p, bool hasColour) {
    RunOutput out;
    out.result = result;
    out.mask = std::move(p.trimap);
    out.colour = std::move(p.colour);
    out.hasColour = hasColour;
    return out;
}

// The closed-form solve of the whole band at full resolution: the best the
// model gives, for comparison.
RunOutput runReference(const kvsynth::Composite& c) {
    const int n = c.width * c.height;
    const size_t count = static_cast<size_t>(n);
    std::vector<uint8_t> b(count), g(count), r(count), known(count), alpha(count);
    for (int i = 0; i < n; ++i) {
        b[size_t(i)] = c.bgra[size_t(i) * 4];
        g[size_t(i)] = c.bgra[size_t(i) * 4 + 1];
        r[size_t(i)] = c.bgra[size_t(i) * 4 + 2];
        const uint8_t t = c.trimap[size_t(i)];
        // An odd trimap byte is a mark and counts as known; an even one is left to the solver,
        // starting from alpha 128.
        known[size_t(i)] = (t & 1) ? 255 : 0;
        alpha[size_t(i)] = t == kvsynth::kKeep ? 255 : (t == kvsynth::kCut ? 0 : 128);
    }
    RunOutput out;
    try {
        KCFMatt solver;
        solver.lo = 0;
        solver.hi = 255;
        solver.level = 0;
        solver.useDirectSolver = 1;
        const uchar* planes[3] = {b.data(), g.data(), r.data()};
        solver.solveUnknown(planes, c.width, c.width, c.height, known.data(), c.width, alpha.data(), c.width);
        out.result = 1;
    } catch (int code) {
        // A thrown integer becomes the result code and anything else thrown becomes -6; the mask
        // below is still built from alpha as it then stands.
        out.result = code;
    } catch (...) {
        out.result = -6;
    }
    // Report the solve as mask bytes: marks as they were, alpha even.
    out.mask.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const uint8_t t = c.trimap[size_t(i)];
        // An odd alpha would read as a mark, so the low bit is dropped: 201 becomes 200, and 255
        // becomes 254.
        out.mask[size_t(i)] = (t & 1) ? t : uint8_t(alpha[size_t(i)] & 0xFE);
    }
    return out;
}

}  // namespace

const char* pathName(Path p) {
    switch (p) {
    case Path::HiResWhole: return "whole, high quality";
    case Path::LowResWhole: return "whole, lower quality";
    case Path::Region: return "region";
    case Path::Quick: return "quick mode";
    case Path::RecoverCell: return "compute + cell recovery";
    case Path::RecoverGrid: return "compute + grid recovery";
    case Path::Reference: return "reference (full solve)";
    }
    return "?";
}

std::vector<Path> allPaths() {
    return {Path::Reference, Path::HiResWhole,  Path::LowResWhole, Path::Region,
            Path::Quick,     Path::RecoverCell, Path::RecoverGrid};
}

void bandBoundingBox(const kvsynth::Composite& c, int margin, int& x, int& y, int& w, int& h) {
    // The box starts inside out; x1 still at -1 after the scan means no COMPUTE pixel was found,
    // and the whole picture is returned.
    int x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
    for (int yy = 0; yy < c.height; ++yy)
        for (int xx = 0; xx < c.width; ++xx)
            if (c.trimap[size_t(yy) * c.width + xx] == kvsynth::kCompute) {
                x0 = std::min(x0, xx), x1 = std::max(x1, xx);
                y0 = std::min(y0, yy), y1 = std::max(y1, yy);
            }
    if (x1 < 0) {
        x = y = 0, w = c.width, h = c.height;
        return;
    }
    // The corners are inclusive, hence the + 1 in the sizes: in a picture 200 wide, a band from 60
    // to 100 with margin 48 gives 12 to 148, so w is 137.
    x0 = std::max(0, x0 - margin), y0 = std::max(0, y0 - margin);
    x1 = std::min(c.width - 1, x1 + margin), y1 = std::min(c.height - 1, y1 + margin);
    x = x0, y = y0, w = x1 - x0 + 1, h = y1 - y0 + 1;
}

RunOutput runPath(Path path, const kvsynth::Composite& c) {
    if (path == Path::Reference) return runReference(c);
    Planes p = planesOf(c);
    KVPSStructMsk2 rec = recordOver(p, c);
    kvSetQuickMode(path == Path::Quick ? 1 : 0);
    int result = 0;
    switch (path) {
    case Path::HiResWhole:
    case Path::Quick: result = kvKeepCutToAlpha(&rec, 1); break;
    case Path::LowResWhole: result = kvKeepCutToAlpha(&rec, 0); break;
    case Path::Region:
        // The region's frame is held at its old values: keep it clear of
        // the band, as a user's selection around an edge would be.
        bandBoundingBox(c, kRegionMargin, rec.roiX, rec.roiY, rec.roiWidth, rec.roiHeight);
        rec.regionMode = 4;
        result = kvKeepCutToAlpha(&rec, 1);
        break;
    case Path::RecoverCell:
        rec.recoverFg = 1;
        result = kvKeepCutToAlpha(&rec, 1);
        break;
    case Path::RecoverGrid:
        result = kvKeepCutToAlpha(&rec, 1);
        if (result == 1) {
            // Recovery works on the planes the compute has just filled, so it runs after a result
            // of 1; a failed compute keeps its own code.
            KVPSStructMsk2 again = recordOver(p, c);
            again.marksBackup = nullptr;
            result = kvRecoverDuringComputeOnly(&again);
        }
        break;
    case Path::Reference: break;
    }
    // A failure is printed but the planes are returned all the same, so callers must look at the
    // result.
    if (result != 1) std::fprintf(stderr, "%s: result %d\n%s\n", pathName(path), result, getErrMsg());
    // Every engine path leaves quick mode at 1, whatever was set for the call.
    kvSetQuickMode(1);
    return finish(result, p, path == Path::RecoverCell || path == Path::RecoverGrid);
}

}  // namespace kvquality
