// A plain window that stands in for the editor's main window until that is
// built: it shows the picture and ends with OK (Enter) or Cancel (Esc, or
// closing it). It changes neither the picture nor the mask.
#pragma once
#include <QWidget>

#include "app/kv_editor_window.h"
#include "app/kv_window_planes.h"

class QLabel;

class StandInWindow : public QWidget, public KvEditorWindow {
    Q_OBJECT
public:
    explicit StandInWindow(const KvWindowPlanes& planes);

    QWidget* widget() override { return this; }
    bool doPreProcessing(bool) override { return true; }
    bool handleSpaceKey(bool) override { return false; }
    int result() const override { return result_; }
    bool colorsAdjusted() const override { return false; }
    void updateProgress(int, int) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish(int result);
    void showFitted();
    QImage picture_;
    QLabel* view_ = nullptr;
    int result_ = KV_WINDOW_CANCELLED;
};
