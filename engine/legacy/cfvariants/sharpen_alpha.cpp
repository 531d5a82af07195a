// Locally adaptive sharpening of a solved alpha: A = G + k/64 (A - G), G the
// 5x5 Gaussian of A, k = 64 + (255 - local range) * v / 256 with v = 64 *
// strength. Flat areas gain up to 1 + strength; a hard edge keeps its bytes.
#include "cfmatting/kcfmatt.h"
#include "legacy/cfvariants/levels_stretch.h"
#include "platform/primitives/arith_8u.h"
#include "platform/primitives/copy_set.h"
#include "platform/primitives/morph_gauss_8u.h"
#include "platform/primitives/pixel_ops_8u.h"

namespace {

constexpr int kGaussBand = 2;
constexpr int kRangeBand = 1;
constexpr int kGainScale = 8;    // E * v / 256
constexpr uchar kUnitGain = 64;  // gain 1 in 64ths
constexpr int kBlendScale = 6;   // products in 64ths

uchar* at(IMG<uchar, 1>& img, int band) { return img.roiRow(band) + band; }

}  // namespace

void KCFMatt::sharpenAlpha(IMG<uchar, 1>& alpha) {
    const int w = alpha.roiWidth, h = alpha.roiHeight;
    // Narrower than the Gaussian's frame on both sides: G equals A everywhere.
    if (w <= 2 * kGaussBand || h <= 2 * kGaussBand) return;
    const kvp::Size all{w, h};
    GIMG<uchar> a(w, h, alpha.roi, alpha.step);  // the region as a whole image, for the frame copies
    GIMG<uchar> g(w, h), e(w, h), d(w, h);

    g.status = kvp::filterGauss5x5_8u(at(a, kGaussBand), a.step, at(g, kGaussBand), g.step,
                                      {w - 2 * kGaussBand, h - 2 * kGaussBand});
    a.copyFrameTo(g, kGaussBand, kGaussBand);
    const kvp::Size inner{w - 2 * kRangeBand, h - 2 * kRangeBand};
    e.status = kvp::filterMin3x3_8u(at(a, kRangeBand), a.step, at(e, kRangeBand), e.step, inner);
    d.status = kvp::filterMax3x3_8u(at(a, kRangeBand), a.step, at(d, kRangeBand), d.step, inner);
    a.copyFrameTo(e, kRangeBand, kRangeBand);
    a.copyFrameTo(d, kRangeBand, kRangeBand);

    // E becomes the gain in 64ths: 64 + (255 - range) * v / 256.
    d.status = kvp::sub8uInPlace(e.roi, e.step, d.roi, d.step, all, 0);
    e.status = kvp::set8u(255, e.roi, e.step, all);
    e.status = kvp::sub8uInPlace(d.roi, d.step, e.roi, e.step, all, 0);
    e.status = kvp::mulC8uInPlace(sharpenGainFactor(level), e.roi, e.step, all, kGainScale);
    e.status = kvp::addC8uInPlace(kUnitGain, e.roi, e.step, all, 0);

    // The two signed halves of A - G, each scaled by the gain, then G + up - down.
    d.status = kvp::sub8u(g.roi, g.step, a.roi, a.step, d.roi, d.step, all, 0);
    d.status = kvp::mul8uInPlace(e.roi, e.step, d.roi, d.step, all, kBlendScale);
    a.status = kvp::sub8uInPlace(g.roi, g.step, a.roi, a.step, all, 0);
    a.status = kvp::mul8uInPlace(e.roi, e.step, a.roi, a.step, all, kBlendScale);
    g.status = kvp::add8uInPlace(a.roi, a.step, g.roi, g.step, all, 0);
    g.status = kvp::sub8uInPlace(d.roi, d.step, g.roi, g.step, all, 0);
    a.status = kvp::copy8u(g.roi, g.step, a.roi, a.step, all);
}
