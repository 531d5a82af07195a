// The preferences dialog: six check boxes over the integer settings 0/1,
// loaded when built; OK writes all six, Cancel writes nothing.
#pragma once
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;

class KvPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    KvPreferencesDialog();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void okClicked();

private:
    void setupUi();
    void retranslateUi();
    void loadSettings();

    QDialogButtonBox* buttonBox_ = nullptr;
    QGroupBox* generalGroup_ = nullptr;
    QCheckBox* brushOnOriginalBox_ = nullptr;
    QCheckBox* stickyBox_ = nullptr;
    QGroupBox* autoLayerGroup_ = nullptr;
    QCheckBox* createLayerBox_ = nullptr;
    QCheckBox* layerMaskBox_ = nullptr;
    QGroupBox* miscGroup_ = nullptr;
    QCheckBox* tooltipsBox_ = nullptr;
    QCheckBox* autoUpdateBox_ = nullptr;
};
