// The editor's data model: the picture and mask wrapped in place, the colour
// copy and the marks backup it owns, the undo ring; the brush, fill, reset
// and colour-brush edits through the engine's tools; the compute and colour
// recovery through the engine binding; and the rendering of any rectangle
// of the display image for the current view mode.
#pragma once
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class KvHistory;
class KvImProc;
class KvProgressSink;

class KvImageData : public QObject {
    Q_OBJECT
public:
    // View modes of renderView.
    static constexpr int kViewOriginal = 0;
    static constexpr int kViewTrimap = 1;
    static constexpr int kViewKeep = 3;
    static constexpr int kViewCut = 4;
    static constexpr int kViewMask = 5;
    // Compute modes.
    static constexpr int kComputeMask = 0;
    static constexpr int kComputeRecovery = 1;
    static constexpr int kComputeAfterDualColour = 2;
    static constexpr int kComputeAfterColourRange = 3;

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
    void setCheckerboard(bool on);
    // Loads a saved trimap or mask of the picture's size: an 8-bit grey or
    // indexed file. On refusal returns false, changes nothing and leaves the
    // reason in trimapLoadError().
    bool loadTrimap(const QString& path);
    QString trimapLoadError() const { return trimapError_; }

    // How a message reaches the user; a modal box unless replaced (tests).
    std::function<void(const QString& html)> showMessage;

    QRect pictureRect() const;
    QRect workingRect() const;

    // Planes; the main window reads them at OK.
    QImage* sourceImage = nullptr;
    QImage* maskImage = nullptr;
    QImage* colourImage = nullptr;
    QImage* marksImage = nullptr;
    QImage* displayImage = nullptr;
    std::unique_ptr<KvHistory> history;

    // State; the main window writes several fields directly.
    QRect roi;  // QRect() has the corners (0, 0) and (-1, -1): none
    uchar regionFlag = 0;
    int viewMode = kViewTrimap;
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
    float zoom = 1.0f;
    QRect inRect;

signals:
    void updateView(QRect& rect);
    void historyStatusChange(int status);
    void computeStarted(int mode);
    void computeCompleted(int mode);
    void computeFailed(int mode);
    void computeCancelled(int mode);
    void modeChanged(QRect& rect);

public slots:
    void setRoi(QRect& rect);
    void modeChange(QRect& rect, int mode);
    void drawAlphaLine(QPoint& from, QPoint& to, int radius, int value, int tool);
    void drawAlphaFlood(QPoint& seed, int value);
    void setAlpha(int value);
    int compute(int mode);
    void historyRequest(int request);
    void requestUpdate(QRect& rect);
    void setInRect(QRect& rect);
    void setFgColorPicked(QRgb& colour);
    void setBgColorPicked(QRgb& colour);
    void setAnchorColorPicked(QRgb& colour);
    void onZoomChanged(float value);

public:
    void renderView(QRect rect);

private:
    // Set-up has run: the planes and the ring exist.
    bool ready() const { return maskImage && history; }
    void releaseImages();
    void pushHistory();
    void emitUpdate(QRect rect);
    void resetDirty();
    void widenDirty(const QRect& box);
    void strokeSegment(const QPoint& from, const QPoint& to, int radius, int value, int tool);
    void endStrokeWithCompute(int tool);
    int computeRecovery();
    int computeAlpha(int mode);
    int reportFailure(int mode, int code, const QString& engineText);
    void copyPictureToColour(const QRect& rect);

    QString trimapError_;
};
