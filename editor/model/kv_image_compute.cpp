// The compute of alpha and the colour recovery through the engine binding,
// with what each result shows the user.
#include <QCoreApplication>
#include <QRegularExpression>
#include <QScopeGuard>

#include "model/bound_engine.h"
#include "model/displays_away.h"
#include "model/kv_history.h"
#include "model/kv_image_data.h"
#include "model/plane_access.h"

namespace {

const char* const kFewMarks =
    "<h3>Cannot Compute</h3><p>Please make sure you have marked enough pixels as KEEP (green) and CUT (red) in "
    "the selected region.";
const char* const kRecoveryTooLarge =
    "<h3>Cannot Compute</h3><p>Please reduce the compute (blue) area by adding more KEEP or CUT marks.";
const char* const kComputeTooLarge =
    "<h3>Cannot Compute</h3><p>Please reduce the compute (blue) area by increasing both KEEP and CUT areas, or "
    "change to low quality mode in preference settings.";
const char* const kRecoveryUnknown = "<h3>Unknow Engine Error</h3><p>Please contact Morvane Labs support";
const char* const kComputeUnknown = "<h3>Unknow Engine Error</h3><p>Please contact Morvane Labs support.";
const char* const kEngineFailureTitle = "<h3>Cannot Compute</h3><p>";
const char* const kEngineFailureFallback = "The image processing engine failed.";
const char* const kUnhandledResult = "updateAlphaTrimap failed.";

// The engine's trace text grows by phase lines before a failure text
// ("computeAlphaKDTreePyramid start - 8", and "computeAlphaKDTreeHiRes start- 2"
// without the space): the user sees the failure text alone.
constexpr qsizetype kMaxShownTrace = 400;

QString translated(const char* text) { return QCoreApplication::translate("KvImageData", text); }

QByteArray traceText(const KvImProc& engine) {
    if (!engine.getErrMsg) return {};
    const char* text = engine.getErrMsg();
    return text ? QByteArray(text) : QByteArray();
}

QString newTraceText(const QByteArray& before, const QByteArray& after) {
    QByteArray added = after.startsWith(before) ? after.mid(before.size()) : after.right(kMaxShownTrace);
    QString text = QString::fromLatin1(added.right(kMaxShownTrace));
    static const QRegularExpression phaseLines(R"(^(?:\w+ (?:start|sucessful) ?- \d+)+)");
    text.remove(phaseLines);
    return text.trimmed();
}

QString engineFailureMessage(const QString& engineText) {
    const QString body = engineText.isEmpty() ? translated(kEngineFailureFallback) : engineText;
    return QString::fromLatin1(kEngineFailureTitle) + body.toHtmlEscaped().replace('\n', "<br>");
}

}  // namespace

int KvImageData::compute(int mode) {
    if (!ready()) return 1;  // nothing to compute before set-up
    switch (mode) {
    case kComputeRecovery: return computeRecovery();
    case kComputeMask:
    case kComputeAfterDualColour:
    case kComputeAfterColourRange: return computeAlpha(mode);
    default: return 1;
    }
}

int KvImageData::computeRecovery() {
    ownColourPlane();
    emit computeStarted(kComputeRecovery);
    const bool region = regionFlag != 0;
    if (!roi.isValid()) regionFlag = 0;
    QRect rect = workingRect();
    KvImProc& engine = boundEngine();
    const QByteArray traceBefore = traceText(engine);
    const int result =
        engine.recoverForeground(rect, *sourceImage, *maskImage, *colourImage, mainWindow, region, hqRecovery != 0);
    switch (result) {
    case KVPROC_OK: emit computeCompleted(kComputeRecovery); return 1;
    case KVPROC_RECOVERY_ZERO: emit computeCancelled(kComputeRecovery); return 0;
    case KVPROC_FEW_MARKS:
    case KVPROC_TOO_LARGE:
    case KVPROC_OTHER:
    case KVPROC_ENGINE_FAILURE:
        return reportFailure(kComputeRecovery, result, newTraceText(traceBefore, traceText(engine)));
    default: throw KvTextError(kUnhandledResult);
    }
}

// The marks backup holds the whole mask: the engine grows the region and
// restores the marks over all of it, and a failed compute puts the mask back
// exactly as it was.
// The high-quality compute without colour recovery writes no colours: the
// colour plane then stays a view of the picture, saving a full copy of it.
int KvImageData::computeAlpha(int mode) {
    KvImProc& engine = boundEngine();
    const bool writesColours = recovery > 0 || engine.highQuality == 0;
    if (writesColours) ownColourPlane();
    const QByteArray traceBefore = traceText(engine);
    bool displaysCameBackEmpty = false;
    const int result = runKeepCutToAlpha(mode, writesColours, &displaysCameBackEmpty);
    // The marks as they were.
    if (result != KVPROC_OK && displaysCameBackEmpty) renderAndShowWhole();
    switch (result) {
    case KVPROC_OK:
        emit computeCompleted(mode);
        pushHistory();
        resetDirty();
        if (rendersComputeResult) {
            renderView(pictureRect());
            emitUpdate(pictureRect());
        }
        return 1;
    case KVPROC_FEW_MARKS:
    case KVPROC_TOO_LARGE:
    case KVPROC_OTHER:
    case KVPROC_ENGINE_FAILURE: return reportFailure(mode, result, newTraceText(traceBefore, traceText(engine)));
    default: throw KvTextError(kUnhandledResult);
    }
}

// The display images are let go of before the marks backup is made, and the
// backup goes before they come back (nothing reads it until the next compute
// fills it again): neither is held on top of the other or of the engine's
// working memory. A failure puts the mask back from the backup.
int KvImageData::runKeepCutToAlpha(int mode, bool writesColours, bool* displaysCameBackEmpty) {
    DisplaysAway away(letGoOfDisplays, takeBackDisplays, [this] { renderAndShowWhole(); });
    *displaysCameBackEmpty = away.away();
    const auto dropMarks = qScopeGuard([this] { releaseMarksPlane(); });
    takeMarksBackup();
    emit computeStarted(mode);
    const bool region = regionFlag != 0;
    if (!roi.isValid()) regionFlag = 0;
    QRect rect = workingRect();
    const int result =
        boundEngine().keepCutToAlpha(rect, *sourceImage, *maskImage, writesColours ? colourImage : nullptr, *marksImage,
                                     mainWindow, region, recovery > 0 ? 1 : 0, lastBrush);
    if (result != KVPROC_OK) copyRect(*marksImage, *maskImage, pictureRect());
    return result;
}

// An engine failure (which includes running out of memory) is reported with
// the engine's own text, and the editor keeps working with the marks as
// they were. The window hears of the failure first, so that the box does not
// stand in front of a busy cursor and a "Computing ..." hint.
int KvImageData::reportFailure(int mode, int code, const QString& engineText) {
    const bool recovering = mode == kComputeRecovery;
    emit computeFailed(mode);
    switch (code) {
    case KVPROC_FEW_MARKS: showMessage(translated(kFewMarks)); break;
    case KVPROC_TOO_LARGE: showMessage(translated(recovering ? kRecoveryTooLarge : kComputeTooLarge)); break;
    case KVPROC_ENGINE_FAILURE: showMessage(engineFailureMessage(engineText)); break;
    default: showMessage(translated(recovering ? kRecoveryUnknown : kComputeUnknown)); break;
    }
    return -1;
}
