#include "dialogs/kv_preferences_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QSettings>
#include <QVBoxLayout>

#include "app/kv_settings.h"

namespace {

QCheckBox* addBox(QGroupBox* group, const QString& text, const QString& tip) {
    auto* box = new QCheckBox(text, group);
    box->setToolTip(tip);
    group->layout()->addWidget(box);
    return box;
}

QGroupBox* newGroup(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    new QVBoxLayout(group);
    return group;
}

// Only a stored 1 checks a box; 2 or any other value leaves it clear.
void loadBox(QCheckBox* box, const QSettings& settings, const char* key, int fallback) {
    box->setChecked(settings.value(key, fallback).toInt() == 1);
}

}  // namespace

KvPreferencesDialog::KvPreferencesDialog() : QDialog(nullptr) {
    setupUi();
    loadSettings();
}

void KvPreferencesDialog::setupUi() {
    if (objectName().isEmpty()) setObjectName("KvPreferencesDialog");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setModal(true);

    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);

    autoLayerGroup_ = newGroup(tr("Auto Layer"), this);
    createLayerBox_ = addBox(autoLayerGroup_, tr("Enable Auto-Create-Layer"),
                             tr("Automatically creates a new image layer in Photoshop \nbefore launching Varnel."));
    layerMaskBox_ = addBox(autoLayerGroup_, tr("Enable Use-Layer-Mask"),
                           tr("Automatically creates a new layer mask for the auto-created \nnew layer in Photoshop."));

    generalGroup_ = newGroup(tr("General"), this);
    brushOnOriginalBox_ = addBox(generalGroup_, tr("Enable Brush on Original Image"),
                                 tr("This option enables you to brush on the original image \nwithout being switched to "
                                    "the Trimap view."));
    stickyBox_ = addBox(generalGroup_, tr("Enable Sticky Mode for f/b brushes"),
                        tr("This option enables you to control the behavior of \nSingle-Color and Dual Color brush "
                           "tools. In the Sticky \nmode, you can keep brushing without the need to pick a \ndifferent "
                           "f/b color."));

    miscGroup_ = newGroup(QString(), this);
    tooltipsBox_ = addBox(miscGroup_, tr("Enable Tooltips"), tr("Enable or disable the pop-up tool tips."));
    autoUpdateBox_ = addBox(miscGroup_, tr("Enable Auto-Update"), tr("Allows Varnel to automatically check for updates."));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(generalGroup_);
    layout->addWidget(autoLayerGroup_);
    layout->addWidget(miscGroup_);
    layout->addWidget(buttonBox_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    retranslateUi();
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &KvPreferencesDialog::okClicked);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void KvPreferencesDialog::retranslateUi() {
    setWindowTitle(tr("Preferences"));
    miscGroup_->setTitle(tr("Misc."));
}

void KvPreferencesDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslateUi();
}

void KvPreferencesDialog::loadSettings() {
    const QSettings settings;
    using namespace KvSettings;
    loadBox(createLayerBox_, settings, kCreateNewLayer, kDefaultCreateNewLayer);
    loadBox(layerMaskBox_, settings, kUseLayerMask, kDefaultUseLayerMask);
    loadBox(brushOnOriginalBox_, settings, kEnableBrushOnOriginal, kDefaultEnableBrushOnOriginal);
    loadBox(stickyBox_, settings, kEnableStickyMode, kDefaultEnableStickyMode);
    loadBox(tooltipsBox_, settings, kEnableTooltip, kDefaultEnableTooltip);
    loadBox(autoUpdateBox_, settings, kEnableAutoUpdate, kDefaultEnableAutoUpdateInDialog);
}

void KvPreferencesDialog::okClicked() {
    QSettings settings;
    using namespace KvSettings;
    // Integers, not booleans: the plug-ins read the same file.
    const auto write = [&settings](const char* key, const QCheckBox* box) { settings.setValue(key, box->isChecked() ? 1 : 0); };
    write(kCreateNewLayer, createLayerBox_);
    write(kUseLayerMask, layerMaskBox_);
    write(kEnableBrushOnOriginal, brushOnOriginalBox_);
    write(kEnableStickyMode, stickyBox_);
    write(kEnableTooltip, tooltipsBox_);
    write(kEnableAutoUpdate, autoUpdateBox_);
    accept();
}
