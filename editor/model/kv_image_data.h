// The editor's data model: the picture and mask wrapped in place, the colour
// copy and the marks backup it owns, the undo ring; the brush, fill, reset
// and colour-brush edits through the engine's tools; the compute and colour
// recovery through the engine binding; and the rendering of any rectangle
// of the display image for the current view mode, the checkerboard's after a
// zoom change in bands once the zoom has settled.
#pragma once
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "model/banded_refresh.h"
#include "model/kv_marking.h"
#include "model/picture_means.h"

class KvHistory;
class KvImProc;
class KvProgressSink;

class KvImageData : public QObject {
    Q_OBJECT
public:
    // Compute modes.
    static constexpr int kComputeMask = 0;
    static constexpr int kComputeRecovery = 1;
    static constexpr int kComputeAfterDualColour = 2;
    static constexpr int kComputeAfterColourRange = 3;
    // History requests.
    static constexpr int kHistoryClear = 0;
    static constexpr int kHistoryPush = 1;
    static constexpr int kHistoryUndo = 2;
    static constexpr int kHistoryRedo = 3;

    explicit KvImageData(KvProgressSink* mainWindow);
    ~KvImageData() override;

    // Wraps the picture (4 bytes a pixel B, G, R, A) and the mask in place;
    // neither is copied. display is the main window's image of the
    // picture's size. May run again.
    void setupImages(int width, int height, uchar* pictureData, int pictureBytesPerLine, uchar* maskData,
                     int maskBytesPerLine, QImage* display);
    void setLevels(int hi, int lo);
    void setHQFgRecovery(bool on);
    void setDesaturation(int value);
    void setFgBlend(int value);
    void setQuickMode(uchar on);
    // Off drops a pending render of the checkerboard at a new zoom.
    void setCheckerboard(bool on);
    // Loads a saved trimap or mask of the picture's size: an 8-bit grey or
    // indexed file. On refusal returns false, changes nothing and leaves the
    // reason in trimapLoadError().
    bool loadTrimap(const QString& path);
    QString trimapLoadError() const { return trimapError_; }

    // How a message reaches the user; a modal box unless replaced (tests).
    std::function<void(const QString& html)> showMessage;
    // Set by the window: while the engine computes a matte or a trimap file
    // is read, the display images of the picture's whole size are let go
    // of, so that the step's memory is not added on top of them; they come
    // back unrendered when the step ends, and the model renders them whole
    // whatever its outcome (or the window does, changing to the Mask view
    // after the first compute). takeBackDisplays must not throw. Unset: the
    // display images stay.
    std::function<void()> letGoOfDisplays;
    std::function<void()> takeBackDisplays;

    QRect pictureRect() const;
    QRect workingRect() const;

    // Planes; the main window reads them at OK. The marks backup exists
    // during a compute only.
    QImage* sourceImage = nullptr;
    QImage* maskImage = nullptr;
    QImage* colourImage = nullptr;
    QImage* marksImage = nullptr;
    // The colours OK hands back: the colour plane, or the picture itself while
    // the colours never changed, so a last desaturation writes into the
    // picture rather than into a full copy made at the last moment.
    QImage& finalColours() { return colourIsPicture() ? *sourceImage : *colourImage; }
    QImage* displayImage = nullptr;
    // The display image holds the picture reduced by this factor, each of
    // its pixels the mean of a block of factor x factor rendered pixels:
    // a view far below 100 % needs no image of the picture's size. Set by
    // the window with displayImage.
    int displayScale = 1;
    // The picture's block means at that reduction, for large pictures:
    // made once the renders at a new reduction have settled.
    PictureMeans pictureMeans;
    std::unique_ptr<KvHistory> history;

    // State; the main window writes several fields directly.
    QRect roi;  // QRect() has the corners (0, 0) and (-1, -1): none
    uchar regionFlag = 0;
    KvDisplayMode viewMode = KvDisplayMode::Trimap;
    uchar backgroundColour[3] = {100, 100, 100};
    KvProgressSink* mainWindow;
    uchar pickedFgColour[3] = {0, 0, 0};
    uchar pickedBgColour[3] = {0, 0, 0};
    uchar pickedAnchorColour[3] = {0, 0, 0};
    int recovery = 0;
    int colourRange = 10;
    int desaturation = 0;
    uchar recoveryDone = 0;
    int levelLo = 0;
    int levelHi = 255;
    float feather = 0.0f;
    int edgeShift = 0;
    QRect pendingRegion;
    int dirtyBox[4] = {0, 0, 0, 0};
    int lastBrush = 0;
    uchar hqRecovery = 0;
    uchar quickModeFlag = 0;
    uchar checkerboard = 1;
    // Off while the window shows a compute's result itself: the first
    // compute goes on to the Mask view, which renders the whole picture.
    bool rendersComputeResult = true;
    float zoom = 1.0f;
    QRect inRect;

signals:
    void updateView(const QRect& rect);
    // After every stroke event and every fill, whatever they changed: the
    // window switches an Original view to the Trimap.
    void alphaLineDrawn();
    void alphaFloodDrawn();
    void historyStatusChange(int status);
    void computeStarted(int mode);
    void computeCompleted(int mode);
    void computeFailed(int mode);
    void computeCancelled(int mode);
    void modeChanged(const QRect& rect);

public slots:
    // The selection; (0, 0, -1, -1) selects the whole picture. Returns the
    // rectangle the caller shows as the selection: the picture's rectangle
    // in place of (0, 0, -1, -1), else the one given.
    QRect setRoi(const QRect& rect);
    void modeChange(const QRect& rect, KvDisplayMode mode);
    void drawAlphaLine(const KvStrokeEvent& stroke);
    void drawAlphaFlood(const QPoint& seed, int value);
    void setAlpha(int value);
    int compute(int mode);
    // request: one of the kHistory codes.
    void historyRequest(int request);
    void requestUpdate(const QRect& rect);
    void setInRect(const QRect& rect);
    void setFgColorPicked(QRgb colour);
    void setBgColorPicked(QRgb colour);
    void setAnchorColorPicked(QRgb colour);
    // The views repaint at once what the display image holds; where the
    // checkerboard's squares change size with the zoom, the image is
    // rendered again later, in bands (renderPending()).
    void onZoomChanged(float value);

public:
    // Renders the rectangle of the display image for the current view mode.
    // Covering what a pending checkerboard render still has to do, on the
    // same display image, it takes that render's place, unless another view
    // has the squares too.
    void renderView(QRect rect);
    // A zoom change that resized the checkerboard's squares left the
    // display image to be rendered again in bands, after the zoom has
    // settled (each band shown as it is rendered); true until then.
    bool renderPending() const { return checkerRefresh.pending(); }
    // Set by a window of several views: whether a view other than the one
    // whose display image is set now shows Keep or Cut. A zoom change that
    // resizes the checkerboard's squares then renders them again in bands
    // even when the display image set shows neither; a band skips that
    // image, and the window renders it only in its views with the squares.
    // Unset: the display image is the only view.
    std::function<bool()> otherViewShowsKeepOrCut;
    // True while a band of the checkerboard's render is shown (its
    // updateView): a view without the checkerboard has nothing new then.
    bool showingCheckerBand() const { return showingCheckerBand_; }

private:
    // Set-up has run: the planes and the ring exist.
    bool ready() const { return maskImage && history; }
    bool checkerShown() const;
    bool checkerElsewhere() const;
    void renderCheckerBand(const QRect& band);
    QRect displayedPictureRect() const;
    // The rectangle grown to whole blocks of the display image's reduction.
    QRect toWholeBlocks(const QRect& rect) const;
    bool rendersMode() const;
    void renderReduced(const QRect& rect);
    struct KeepSteps {
        const uchar* colour = nullptr;
        int colourStep = 0;
        float opacity = 0.0f;
        float desaturation = 0.0f;
    };
    KeepSteps keepSteps(int x, int y) const;
    void renderModeInto(uchar* view, int viewStep, const QRect& rect);
    void releaseImages();
    void pushHistory();
    void emitUpdate(QRect rect);
    void resetDirty();
    void widenDirty(const QRect& box);
    void applyStroke(const KvStrokeEvent& stroke);
    void applyFlood(const QPoint& seed, int value);
    void strokeSegment(const QPoint& from, const QPoint& to, int radius, int value, KvTool tool);
    void endStrokeWithCompute(KvTool tool);
    int computeRecovery();
    int computeAlpha(int mode);
    int runKeepCutToAlpha(int mode, bool writesColours, bool* displaysCameBackEmpty);
    void renderAndShowWhole();
    int reportFailure(int mode, int code, const QString& engineText);
    void copyPictureToColour(const QRect& rect);
    QImage pictureView() const;
    bool colourIsPicture() const;
    void ownColourPlane();
    void takeMarksBackup();
    void releaseMarksPlane();

    const uchar* pictureMeansOrLater(int factor);
    void makePictureMeans();

    QString trimapError_;
    QTimer meansSettle_;
    BandedRefresh checkerRefresh{[this](const QRect& band) { renderCheckerBand(band); }};
    // The display image the pending checkerboard render is for; compared,
    // never read (the window may have deleted it since).
    const QImage* checkerTarget = nullptr;
    bool showingCheckerBand_ = false;
};
