// The startup guide: a frameless, application-modal dialog paging through
// seven pictures, with a don't-show-again box. The last page carries three
// click bands that open help pages in the browser. It deletes itself when
// closed, so every showing (at start or from the menu) is freed.
#pragma once
#include <QDialog>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QToolButton;
class QVBoxLayout;

class KVFirstTimeUI : public QDialog {
    Q_OBJECT
public:
    KVFirstTimeUI();

    int currentPage() const { return page; }
    void openUserGuide();
    void openTutorials();
    void openVideoTutorials();

public slots:
    void paintNewFrame(int) {}
    void setSplashPixmap(bool forward);
    void handleNext();
    void handlePrev();
    void handleExit();
    void handleCheckBox(int);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    QLabel* imageLabel = nullptr;
    int page = 1;
    QLabel* pageLabel = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* closeButton = nullptr;
    QToolButton* skipButton = nullptr;
    QCheckBox* checkBox = nullptr;
    QLabel* checkBoxLabel = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QVBoxLayout* mainLayout = nullptr;

    QString pageCounter() const;
};
