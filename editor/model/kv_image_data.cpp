#include "model/kv_image_data.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScopedValueRollback>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "binding/kv_im_proc.h"
#include "model/bound_engine.h"
#include "model/displays_away.h"
#include "model/kv_history.h"
#include "model/plane_access.h"
#include "model/trimap_file.h"

namespace {

const char* const kMessageIcon = ":/resources/myApp_icon.png";

QList<QRgb> greyTable() {
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qRgba(i, i, i, 255);
    return table;
}

void presentInBox(const QString& html) {
    QMessageBox box;
    box.setText(html);
    box.setIconPixmap(QPixmap(kMessageIcon));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// The mask arrives with CUT as 0 and the marks use 1: swap the two.
void swapZeroAndOne(QImage& mask) {
    const int width = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        uchar* row = pixelAt(mask, 0, y);
        for (int x = 0; x < width; ++x) row[x] = row[x] <= 1 ? uchar(1 - row[x]) : row[x];
    }
}

void checkWrapped(int width, int height, const uchar* data, int bytesPerLine, int bytesPerPixel, const char* what) {
    if (width <= 0 || height <= 0 || !data || qint64(bytesPerLine) < qint64(width) * bytesPerPixel)
        throw KvTextError(std::string("unusable ") + what + " for the image model");
}

QImage* newOwnedPlane(int width, int height, QImage::Format format) {
    auto* image = new QImage(width, height, format);
    if (image->isNull()) {
        delete image;
        throw std::bad_alloc();
    }
    return image;
}

}  // namespace

void copyRect(const QImage& from, QImage& to, const QRect& rect) {
    if (rect.isEmpty()) return;
    const size_t bytes = size_t(rect.width()) * size_t(from.depth() / 8);
    const bool large = qint64(bytes) * rect.height() >= kParallelBytes;
    // The addresses are taken once, before any worker: writing through
    // bits() detaches a shared image, which must happen on one thread.
    uchar* toFirst = pixelAt(to, rect.left(), rect.top());
    const uchar* fromFirst = pixelAt(from, rect.left(), rect.top());
    const qsizetype toStep = to.bytesPerLine(), fromStep = from.bytesPerLine();
#pragma omp parallel for schedule(static) if (large)
    for (int row = 0; row < rect.height(); ++row)
        std::memcpy(toFirst + row * toStep, fromFirst + row * fromStep, bytes);
}

KvImageData::KvImageData(KvProgressSink* window) : showMessage(presentInBox), mainWindow(window) {
    meansSettle_.setSingleShot(true);
    meansSettle_.setInterval(BandedRefresh::kSettleMs);
    connect(&meansSettle_, &QTimer::timeout, this, &KvImageData::makePictureMeans);
}

KvImageData::~KvImageData() { releaseImages(); }

void KvImageData::releaseImages() {
    checkerRefresh.cancel();
    delete sourceImage;
    delete maskImage;
    delete colourImage;
    delete marksImage;
    sourceImage = maskImage = colourImage = marksImage = nullptr;
    history.reset();
    meansSettle_.stop();
    pictureMeans.clear();
}

void KvImageData::setupImages(int width, int height, uchar* pictureData, int pictureBytesPerLine, uchar* maskData,
                              int maskBytesPerLine, QImage* display) {
    checkWrapped(width, height, pictureData, pictureBytesPerLine, 4, "picture");
    checkWrapped(width, height, maskData, maskBytesPerLine, 1, "mask");
    releaseImages();
    sourceImage = new QImage(pictureData, width, height, pictureBytesPerLine, QImage::Format_ARGB32);
    displayImage = display;
    maskImage = new QImage(maskData, width, height, maskBytesPerLine, QImage::Format_Indexed8);
    maskImage->setColorTable(greyTable());
    swapZeroAndOne(*maskImage);
    colourImage = new QImage(pictureView());
    roi = pictureRect();
    history = std::make_unique<KvHistory>(width, height);
    history->push(*maskImage);
    emit historyStatusChange(history->status());
    renderView(roi);
    resetDirty();
    lastBrush = 0;
}

QRect KvImageData::pictureRect() const {
    return sourceImage ? QRect(QPoint(0, 0), QPoint(sourceImage->width() - 1, sourceImage->height() - 1)) : QRect();
}

QRect KvImageData::workingRect() const { return roi.isValid() ? roi : pictureRect(); }

// The colour plane starts as a read-only view of the picture: Qt gives it
// bytes of its own on the first write, so no full copy is made until a
// recovery or a compute that recovers colours writes to it.
QImage KvImageData::pictureView() const {
    return QImage(std::as_const(*sourceImage).constBits(), sourceImage->width(), sourceImage->height(),
                  sourceImage->bytesPerLine(), QImage::Format_ARGB32);
}

bool KvImageData::colourIsPicture() const { return colourImage->constBits() == sourceImage->constBits(); }

// The marks backup lives for one compute, which needs the whole mask as it
// is before the call: between computes it would hold a plane of the
// picture's size that nothing reads. The undo ring's copy of the state shown
// is that plane whenever the mask has not changed since the last step (after
// a stroke's end, a loaded trimap, an undo): then no plane is made or filled.
void KvImageData::takeMarksBackup() {
    if (marksImage) return;
    const int width = sourceImage->width(), height = sourceImage->height();
    if (uchar* shown = history->shownStateHeldBy(*maskImage)) {
        marksImage = new QImage(shown, width, height, history->stride(), QImage::Format_Indexed8);
    } else {
        marksImage = newOwnedPlane(width, height, QImage::Format_Indexed8);
        copyRect(*maskImage, *marksImage, pictureRect());
    }
    marksImage->setColorTable(greyTable());
}

void KvImageData::releaseMarksPlane() {
    delete marksImage;
    marksImage = nullptr;
}

// The copy made here rather than inside a write, where a failed allocation
// would leave a null plane.
void KvImageData::ownColourPlane() {
    if (!colourIsPicture()) return;
    QImage copy = colourImage->copy();
    if (copy.isNull()) throw std::bad_alloc();
    *colourImage = std::move(copy);
}

void KvImageData::copyPictureToColour(const QRect& rect) {
    if (colourIsPicture()) return;
    if (rect.contains(pictureRect())) {
        *colourImage = pictureView();  // the whole picture again: the copy is dropped
        return;
    }
    copyRect(*sourceImage, *colourImage, rect & pictureRect());
}

void KvImageData::resetDirty() {
    dirtyBox[0] = sourceImage ? sourceImage->width() : 0;
    dirtyBox[1] = sourceImage ? sourceImage->height() : 0;
    dirtyBox[2] = dirtyBox[3] = 0;
    pendingRegion = QRect();
}

void KvImageData::pushHistory() {
    history->push(*maskImage);
    emit historyStatusChange(history->status());
}

void KvImageData::emitUpdate(QRect rect) { emit updateView(rect); }

QRect KvImageData::setRoi(const QRect& rect) {
    const QRect chosen = rect == QRect() ? pictureRect() : rect;
    roi = chosen & pictureRect();
    return chosen;
}

void KvImageData::modeChange(const QRect& rect, KvDisplayMode mode) {
    viewMode = mode;
    renderView(rect);
    emit modeChanged(rect);
}

void KvImageData::historyRequest(int request) {
    if (!ready()) return;
    switch (request) {
    case kHistoryClear: history->clear(); break;
    case kHistoryPush: history->push(*maskImage); break;
    case kHistoryUndo:
    case kHistoryRedo: {
        const bool stepped = request == kHistoryUndo ? history->undo(*maskImage) : history->redo(*maskImage);
        // A feathered or shifted matte is made over the rendered box, so
        // its pixels near the box's edge depend on the box: the whole
        // picture then, as a full render shows it.
        const bool pixelwise = feather == 0.0f && edgeShift == 0;
        const QRect changed = pixelwise ? history->lastRestored() : pictureRect();
        if (stepped && !changed.isEmpty()) {
            renderView(changed);
            emitUpdate(changed);
        }
        break;
    }
    default: break;
    }
    emit historyStatusChange(history->status());
}

void KvImageData::requestUpdate(const QRect& rect) {
    const QRect shown = rect == QRect() ? pictureRect() : rect;
    renderView(shown);
    emitUpdate(shown);
}

// Kept for the window's connections; the rectangle has no further use.
void KvImageData::setInRect(const QRect& rect) { inRect = rect & pictureRect(); }

namespace {
void storeRgb(uchar* to, QRgb colour) {
    to[0] = uchar(qRed(colour));
    to[1] = uchar(qGreen(colour));
    to[2] = uchar(qBlue(colour));
}
}  // namespace

void KvImageData::setFgColorPicked(QRgb colour) { storeRgb(pickedFgColour, colour); }
void KvImageData::setBgColorPicked(QRgb colour) { storeRgb(pickedBgColour, colour); }
void KvImageData::setAnchorColorPicked(QRgb colour) { storeRgb(pickedAnchorColour, colour); }

bool KvImageData::checkerShown() const {
    return checkerboard != 0 && (viewMode == KvDisplayMode::Keep || viewMode == KvDisplayMode::Cut);
}

bool KvImageData::checkerElsewhere() const {
    return checkerboard != 0 && otherViewShowsKeepOrCut && otherViewShowsKeepOrCut();
}

// Only the checkerboard under the Keep and Cut views is drawn at a size
// that follows the zoom, and only when its squares change size does the
// image differ; every other view shows the same pixels at any zoom. Meanwhile
// the views show the old squares scaled. A run of wheel notches renders
// once, after the last.
void KvImageData::onZoomChanged(float value) {
    const bool squaresChange = kvCheckerSide(value) != kvCheckerSide(zoom);
    zoom = value;
    if (squaresChange && (checkerShown() || checkerElsewhere()) && sourceImage) {
        checkerTarget = displayImage;
        checkerRefresh.schedule(toWholeBlocks(workingRect()), std::max(1, displayScale));
    }
    emitUpdate(workingRect());
}

// A band renders with the zoom and view as they are now. With several views
// the window may show another view's image by now: the band is rendered
// there if that view has the squares, and the window renders it in its
// other views that have them.
void KvImageData::renderCheckerBand(const QRect& band) {
    const bool here = checkerShown();
    const bool elsewhere = checkerElsewhere();
    // A window that tells of its other views: no view with the squares is
    // left. Else the display image the render was for no longer has them.
    const bool gone = otherViewShowsKeepOrCut ? !here && !elsewhere : displayImage == checkerTarget && !here;
    if (checkerboard == 0 || gone) {
        checkerRefresh.cancel();
        return;
    }
    // A feathered or shifted matte is made over the rendered box, so bands
    // would show seams: the whole rectangle at once then.
    const bool boxDependent = feather != 0.0f || edgeShift != 0;
    const QRect rect = boxDependent ? checkerRefresh.whole() : band;
    if (boxDependent) checkerRefresh.cancel();
    if (here || !elsewhere) renderView(rect);
    const QScopedValueRollback<bool> showing(showingCheckerBand_, true);
    emitUpdate(rect);
}

void KvImageData::setLevels(int hi, int lo) {
    levelHi = hi;
    levelLo = lo;
}

void KvImageData::setHQFgRecovery(bool on) {
    hqRecovery = on ? 1 : 0;
    if (on) recoveryDone = 0;
}

void KvImageData::setDesaturation(int value) {
    desaturation = value;
    renderView(roi);
    emitUpdate(roi);
}

// Recovery leaving 0 runs the colour recovery once; returning to 0 puts the
// picture's own colours back. Changes between two non-zero values only
// re-render: the Keep view blends with the new opacity.
void KvImageData::setFgBlend(int value) {
    const uchar wasDone = recoveryDone;
    recovery = value;
    if (!ready()) return;
    if (!wasDone && value > 0) {
        if (compute(kComputeRecovery) == 1) recoveryDone = 1;
    } else if (wasDone && value == 0) {
        copyPictureToColour(pictureRect());
        recoveryDone = 0;
    }
    renderView(roi);
    emitUpdate(roi);
}

void KvImageData::setQuickMode(uchar on) {
    quickModeFlag = on;
    boundEngine().kvSetQuickMode(on);
}

void KvImageData::setCheckerboard(bool on) {
    checkerboard = on ? 1 : 0;
    if (!on) checkerRefresh.cancel();
}

// The file's plane goes before the display images come back.
bool KvImageData::loadTrimap(const QString& path) {
    bool loaded = false, displaysCameBackEmpty = false;
    {
        DisplaysAway away(letGoOfDisplays, takeBackDisplays, [this] { renderAndShowWhole(); });
        displaysCameBackEmpty = away.away();
        const TrimapFile file = readTrimapFile(path, sourceImage ? sourceImage->size() : QSize());
        trimapError_ = file.error;
        if (file.ok()) {
            for (int y = 0; y < maskImage->height(); ++y)
                std::memcpy(pixelAt(*maskImage, 0, y), file.grey.constScanLine(y), size_t(maskImage->width()));
            loaded = true;
        }
    }
    if (!loaded) {
        if (displaysCameBackEmpty) renderAndShowWhole();
        return false;
    }
    pushHistory();
    pendingRegion = pictureRect();
    const QRect shown = displaysCameBackEmpty ? pictureRect() : roi;
    renderView(shown);
    emitUpdate(shown);
    return true;
}

void KvImageData::renderAndShowWhole() {
    renderView(pictureRect());
    emitUpdate(pictureRect());
}
