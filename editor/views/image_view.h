// A preview cell of the main window: one paint view filling it, and the copy
// of one view's state into another when the preview is split.
#pragma once
#include <QWidget>

#include "model/kv_marking.h"

class KvImage;
class QImage;
class QVBoxLayout;

class ImageView : public QWidget {
    Q_OBJECT
public:
    ImageView(QImage* displayImage, QWidget* parent = nullptr);

    void copyViewState(KvImage* source, int index);

    QVBoxLayout* viewLayout;
    KvImage* paintView;

signals:
    // Declared for the main window's connections to the image model; the
    // view itself does not emit them.
    void requestUpdate(const QRect& rect);
    void modeChange(const QRect& rect, KvDisplayMode mode);

public slots:
    void updateImageView(const QRect& rect);
};
