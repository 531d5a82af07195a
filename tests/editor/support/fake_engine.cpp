/*
 * Stands in for the engine with functions that do no image work. The compute and recovery fakes
 * count their call, copy the record they were given and answer with the result a test has set,
 * while the two preview fakes add up the area they were asked to draw. All of this lives in static
 * members shared by every test, so reset comes first and the table from exports is handed out
 * after it.
 */
#include "editor/support/fake_engine.h"

int FakeEngine::computeResult = 1;
int FakeEngine::recoverResult = 1;
int FakeEngine::calls = 0;
std::atomic<long long> FakeEngine::renderedPixels{0};
KVPSStructMsk2 FakeEngine::lastRecord{};
int FakeEngine::lastHiRes = -1;
int FakeEngine::grownX = 0, FakeEngine::grownY = 0, FakeEngine::grownWidth = 0, FakeEngine::grownHeight = 0;

namespace {

int fakeCompute(KVPSStructMsk2* rec, int hiRes) {
    ++FakeEngine::calls;
    // Copied before the region is written back, so tests see the request as it came in. Pointers
    // inside are copied as pointers, not what they lead to.
    FakeEngine::lastRecord = *rec;
    FakeEngine::lastHiRes = hiRes;
    // Reports one step at the halfway mark, 500000 of 1000000, so a caller's progress path runs
    // once per compute.
    if (rec->progress) rec->progress(500000, 1000000, rec->progressUser);
    // A failing result or a grown width of 0 leaves the record's region as the caller set it.
    if (FakeEngine::computeResult == 1 && FakeEngine::grownWidth > 0) {
        rec->roiX = FakeEngine::grownX;
        rec->roiY = FakeEngine::grownY;
        rec->roiWidth = FakeEngine::grownWidth;
        rec->roiHeight = FakeEngine::grownHeight;
    }
    return FakeEngine::computeResult;
}

int fakeRecoverCell(KVPSStructMsk2* rec, bool) {
    ++FakeEngine::calls;
    FakeEngine::lastRecord = *rec;
    return FakeEngine::recoverResult;
}

// Goes through the cell fake, so both recoveries share one counter, record and result.
int fakeRecoverDuring(KVPSStructMsk2* rec) { return fakeRecoverCell(rec, false); }

int fakeMaskBBox(int, const void*, int, int, int, int*, int*, int*, int*, int*, int*, int, int, int) { return 1; }
int fakeFloodFill(unsigned char*, int, int, int, int, int, unsigned char, unsigned char, char, int, int*) { return 1; }
int fakeDrawLine(unsigned char*, int, int, int, int, int, int, int, unsigned int, char, unsigned char) { return 1; }
int fakeShowImageAlpha(unsigned char*, int, int width, int height, int, int, const unsigned char*, int, unsigned char,
                       unsigned char, float, int, int, const unsigned char*, bool, float) {
    // Widened before multiplying, so a large area does not overflow int; the atomic add keeps
    // bands drawn on several threads from losing counts.
    FakeEngine::renderedPixels += (long long)width * height;
    return 1;
}
// The Original view's reduction renders nothing.
int fakeShowImageAlphaReduced(const unsigned char*, int, int width, int height, int, int, const unsigned char*, int,
                              unsigned char, unsigned char, float, int, int mode, const unsigned char*, bool, float,
                              const unsigned char*, int, float, float, int, unsigned char*, int, const unsigned char*,
                              int) {
    // Only modes from KV_VIEW_TINT to KV_VIEW_KEEP_ALT, both included, count as drawing.
    if (mode >= KV_VIEW_TINT && mode <= KV_VIEW_KEEP_ALT) FakeEngine::renderedPixels += (long long)width * height;
    return 1;
}
int fakeScaleAlpha(unsigned char*, int, int, int, unsigned char, unsigned char, float, int, int) { return 1; }
int fakeHairSelect(KVPSStructMsk2*, int, int, int, int, int) { return 1; }
int fakeColorRange(KVPSStructMsk2*, int, int, int, int, int, const unsigned char*, int, bool) { return 1; }
void fakeKeepBlend(unsigned char*, int, int, int, const unsigned char*, int, const unsigned char*, int, float) {}
int fakeDesaturation(unsigned char*, int, int, int, const unsigned char*, int, float) { return 1; }
void fakeQuickMode(int) {}

}  // namespace

void FakeEngine::reset() {
    computeResult = 1;
    recoverResult = 1;
    calls = 0;
    renderedPixels = 0;
    lastRecord = KVPSStructMsk2{};
    lastHiRes = -1;
    grownX = grownY = grownWidth = grownHeight = 0;
}

KvEngineExports FakeEngine::exports() {
    KvEngineExports e;
    e.kvMaskBBox = fakeMaskBBox;
    e.kvKeepCutToAlpha = fakeCompute;
    e.kvFloodFillAlpha = fakeFloodFill;
    e.kvDrawLine8u = fakeDrawLine;
    e.kvShowImageAlpha = fakeShowImageAlpha;
    e.kvShowImageAlphaReduced = fakeShowImageAlphaReduced;
    e.kvScaleAlpha = fakeScaleAlpha;
    e.kvRecoverForegroundCell = fakeRecoverCell;
    e.kvRecoverDuringComputeOnly = fakeRecoverDuring;
    e.kvHairSelect = fakeHairSelect;
    e.kvColorRangeSelect = fakeColorRange;
    e.kvShowKeepBlend = fakeKeepBlend;
    e.kvDesaturation = fakeDesaturation;
    e.kvSetQuickMode = fakeQuickMode;
    return e;
}
