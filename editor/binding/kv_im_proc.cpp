#include "binding/kv_im_proc.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QtDebug>

namespace {

KvImProc* gImProc = nullptr;

const char* const kEngineFileName = "kvivarnel40";
const char* const kCannotLoad = "cannot load image processing engine";

// The required exports in the order they are checked, each with the text a
// missing one is reported by. kvDrawLine8u and kvShowImageAlphaReduced are
// required too: the marking code and the reduced views call them without a
// test, so a library without them is refused here rather than crashing on
// the first line drawn or the first view at a reduction.
void requirePresent(const KvEngineExports& e) {
    const std::pair<bool, const char*> checks[] = {
        {e.kvShowImageAlpha != nullptr, "Failed to get kvShowImageAlpha function!"},
        {e.kvMaskBBox != nullptr, "Failed to get kvMaskBBox function!"},
        {e.kvKeepCutToAlpha != nullptr, "Failed to get MaskAlpha function!"},
        {e.kvFloodFillAlpha != nullptr, "Failed to get kvFloodFill function!"},
        {e.kvRecoverForegroundCell != nullptr, "Failed to get kvRecoverForegroundCell function!"},
        {e.kvScaleAlpha != nullptr, "Failed to get kvScaleAlpha function!"},
        {e.kvHairSelect != nullptr, "Failed to get kvHairSelect function!"},
        {e.kvColorRangeSelect != nullptr, "Failed to get kvColorRangeSelect function!"},
        {e.kvShowKeepBlend != nullptr, "Failed to get kvShowKeepBlend function!"},
        {e.kvDesaturation != nullptr, "Failed to get kvDesaturation function!"},
        {e.kvRecoverDuringComputeOnly != nullptr, "Failed to get kvRecoverDuringComputeOnly function!"},
        {e.kvSetQuickMode != nullptr, "Failed to get kvSetQuickMode function!"},
        {e.kvDrawLine8u != nullptr, "Failed to get kvDrawLine8u function!"},
        {e.kvShowImageAlphaReduced != nullptr, "Failed to get kvShowImageAlphaReduced function!"},
    };
    for (const auto& [present, text] : checks)
        if (!present) throw KvTextError(text);
}

template <typename Fn>
void resolveInto(QLibrary& library, const char* name, Fn& pointer) {
    pointer = reinterpret_cast<Fn>(library.resolve(name));
}

KvEngineExports resolveAll(QLibrary& library) {
    KvEngineExports e;
    resolveInto(library, "kvMaskBBox", e.kvMaskBBox);
    resolveInto(library, "kvKeepCutToAlpha", e.kvKeepCutToAlpha);
    resolveInto(library, "kvFloodFillAlpha", e.kvFloodFillAlpha);
    resolveInto(library, "kvDrawLine8u", e.kvDrawLine8u);
    resolveInto(library, "kvShowImageAlpha", e.kvShowImageAlpha);
    resolveInto(library, "kvShowImageAlphaReduced", e.kvShowImageAlphaReduced);
    resolveInto(library, "kvScaleAlpha", e.kvScaleAlpha);
    resolveInto(library, "kvRecoverForegroundCell", e.kvRecoverForegroundCell);
    resolveInto(library, "kvRecoverDuringComputeOnly", e.kvRecoverDuringComputeOnly);
    resolveInto(library, "kvHairSelect", e.kvHairSelect);
    resolveInto(library, "kvColorRangeSelect", e.kvColorRangeSelect);
    resolveInto(library, "kvShowKeepBlend", e.kvShowKeepBlend);
    resolveInto(library, "kvDesaturation", e.kvDesaturation);
    resolveInto(library, "kvSetQuickMode", e.kvSetQuickMode);
    resolveInto(library, "kvPictureBlocks", e.kvPictureBlocks);
    resolveInto(library, "getErrMsg", e.getErrMsg);
    return e;
}

// The OpenMP runtime reads its wait policy once, when the engine loads.
// Workers spinning between the engine's many short parallel regions take
// the cores of the desktop's other programs and, on a busy machine, slow the
// engine itself. A policy the user set is kept.
void preferPassiveWorkers() {
    if (!qEnvironmentVariableIsSet("OMP_WAIT_POLICY")) qputenv("OMP_WAIT_POLICY", "passive");
}

std::unique_ptr<QLibrary> tryLoad(const QString& fileName) {
    auto library = std::make_unique<QLibrary>(fileName);
    if (library->load()) return library;
    return nullptr;
}

std::unique_ptr<QLibrary> loadFrom(const QString& path) {
    preferPassiveWorkers();
    return tryLoad(path);
}

// The program's own folder first, so an installed editor never picks up
// another copy of the engine from the system's library path.
std::unique_ptr<QLibrary> loadEngine() {
    preferPassiveWorkers();
    if (QCoreApplication::instance())
        if (auto own = tryLoad(QDir(QCoreApplication::applicationDirPath()).filePath(kEngineFileName))) return own;
    return tryLoad(kEngineFileName);
}

// rect ∩ the trimap's rectangle, or the empty (0, 0, -1, -1) when they do
// not meet; the engine is called even then.
QRect engineRegion(const QRect& rect, const QImage& trimap) {
    const QRect region = rect & trimap.rect();
    return region.isEmpty() ? QRect(QPoint(0, 0), QPoint(-1, -1)) : region;
}

bool isEmptyRect(const QRect& r) { return r.left() > r.right() || r.top() > r.bottom(); }

void setRegion(KVPSStructMsk2& rec, const QRect& region) {
    rec.roiX = region.left();
    rec.roiY = region.top();
    rec.roiWidth = region.right() - region.left() + 1;
    rec.roiHeight = region.bottom() - region.top() + 1;
}

void setPlanes(KVPSStructMsk2& rec, QImage& picture, QImage& trimap, QImage* colour) {
    rec.image = picture.bits();
    rec.imageStep = static_cast<int32_t>(picture.bytesPerLine());
    rec.trimap = trimap.bits();
    rec.trimapStep = static_cast<int32_t>(trimap.bytesPerLine());
    rec.colour = colour ? colour->bits() : nullptr;
    rec.colourStep = colour ? static_cast<int32_t>(colour->bytesPerLine()) : 0;
    rec.width = picture.width();
    rec.height = picture.height();
}

void setProgress(KVPSStructMsk2& rec, KvProgressSink* window) {
    rec.progress = progressCallback;
    rec.progressUser = static_cast<void*>(window);
}

int mapEngineResult(int result) {
    switch (result) {
    case ENGINE_OK: return KVPROC_OK;
    case ENGINE_ERR_FEW_MARKS: return KVPROC_FEW_MARKS;
    case ENGINE_ERR_TOO_LARGE: return KVPROC_TOO_LARGE;
    case ENGINE_ERR_LOGGED: return KVPROC_ENGINE_FAILURE;
    default: return KVPROC_OTHER;
    }
}

void endProgress(KvProgressSink* window) {
    if (window) window->updateProgress(100, 100);
}

}  // namespace

KvImProc::KvImProc() : KvImProc(loadEngine()) {}

KvImProc::KvImProc(const QString& libraryPath) : KvImProc(loadFrom(libraryPath)) {}

KvImProc::KvImProc(std::unique_ptr<QLibrary> library) : library_(std::move(library)) {
    if (!library_) {
        qDebug("Failed to load DLL");
        throw KvTextError(kCannotLoad);
    }
    bind(resolveAll(*library_));
}

KvImProc::KvImProc(const KvEngineExports& exports) { bind(exports); }

// The library stays mapped: engine worker threads may outlive the binding.
KvImProc::~KvImProc() {
    if (gImProc == this) gImProc = nullptr;
}

void KvImProc::bind(const KvEngineExports& exports) {
    requirePresent(exports);
    static_cast<KvEngineExports&>(*this) = exports;
}

int KvImProc::keepCutToAlpha(QRect& rect, QImage& picture, QImage& trimap, QImage* colour, QImage& marks,
                             KvProgressSink* window, bool region, unsigned char recoverColours, int mergeMode) {
    if (isEmptyRect(rect)) return KVPROC_OK;
    KVPSStructMsk2 rec{};
    setPlanes(rec, picture, trimap, colour);
    rec.marksBackup = marks.bits();
    rec.marksBackupStep = static_cast<int32_t>(marks.bytesPerLine());
    setRegion(rec, engineRegion(rect, trimap));
    rec.regionMode = region ? 4 : 0;
    rec.recoverFg = recoverColours;
    setProgress(rec, window);
    rec.mergeMode = mergeMode;

    const int result = kvKeepCutToAlpha(&rec, highQuality != 0 ? 1 : 0);
    endProgress(window);
    if (result != ENGINE_OK) return mapEngineResult(result);
    computed = 1;
    rect = QRect(QPoint(rec.roiX, rec.roiY), QPoint(rec.roiX + rec.roiWidth - 1, rec.roiY + rec.roiHeight - 1));
    return KVPROC_OK;
}

int KvImProc::recoverForeground(QRect& rect, QImage& picture, QImage& trimap, QImage& colour, KvProgressSink* window,
                                bool region, bool duringCompute) {
    if (isEmptyRect(rect)) return KVPROC_OK;
    KVPSStructMsk2 rec{};
    setPlanes(rec, picture, trimap, &colour);
    setRegion(rec, engineRegion(rect, trimap));
    rec.regionMode = region ? 4 : 0;
    rec.recoverFg = 1;
    setProgress(rec, window);

    int result;
    if (duringCompute) {
        result = kvRecoverDuringComputeOnly(&rec);
    } else {
        result = kvRecoverForegroundCell(&rec, false);
        endProgress(window);
    }
    return result == 0 ? KVPROC_RECOVERY_ZERO : mapEngineResult(result);
}

int progressCallback(int done, int total, void* user) {
    if (user) static_cast<KvProgressSink*>(user)->updateProgress(done, total);
    return 1;
}

KvImProc* kvImProc() { return gImProc; }
void setKvImProc(KvImProc* proc) { gImProc = proc; }
