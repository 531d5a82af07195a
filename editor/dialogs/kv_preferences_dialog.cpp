/*
 * Shows six on/off settings as check boxes and stores them on OK. setupUi has to run before
 * loadSettings, which fills the boxes that setupUi creates. Ticking a box writes nothing: OK leads
 * to okClicked, which stores all six and then accepts, while Cancel rejects and leaves the store
 * as it was. loadSettings and okClicked each pair boxes with settings, so a new option needs a
 * line in both.
 */
#include "dialogs/kv_preferences_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QVBoxLayout>

#include "support/kv_settings.h"

namespace {

QCheckBox* addBox(QGroupBox* group, const QString& text, const QString& tip) {
    auto* box = new QCheckBox(text, group);
    box->setToolTip(tip);
    // The group needs a layout by now, or this dereferences null; newGroup gives it one.
    group->layout()->addWidget(box);
    return box;
}

QGroupBox* newGroup(const QString& title, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    // Constructing a layout on a widget installs it there and the widget owns it, so the pointer
    // need not be kept.
    new QVBoxLayout(group);
    return group;
}

// Only a stored 1 checks a box; 2 or any other value leaves it clear.
void loadBox(QCheckBox* box, const KvSettings::Setting<int>& setting) {
    box->setChecked(KvSettings::read(setting) == 1);
}

}  // namespace

KvPreferencesDialog::KvPreferencesDialog() : QDialog(nullptr) {
    setupUi();
    loadSettings();
}

void KvPreferencesDialog::setupUi() {
    if (objectName().isEmpty()) setObjectName("KvPreferencesDialog");
    // CustomizeWindowHint turns off the default title bar hints, leaving a title without a close
    // button.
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
    brushOnOriginalBox_ =
        addBox(generalGroup_, tr("Enable Brush on Original Image"),
               tr("This option enables you to brush on the original image \nwithout being switched to "
                  "the Trimap view."));
    stickyBox_ = addBox(generalGroup_, tr("Enable Sticky Mode for f/b brushes"),
                        tr("This option enables you to control the behavior of \nSingle-Color and Dual Color brush "
                           "tools. In the Sticky \nmode, you can keep brushing without the need to pick a \ndifferent "
                           "f/b color."));

    miscGroup_ = newGroup(QString(), this);
    tooltipsBox_ = addBox(miscGroup_, tr("Enable Tooltips"), tr("Enable or disable the pop-up tool tips."));
    autoUpdateBox_ =
        addBox(miscGroup_, tr("Enable Auto-Update"), tr("Allows Varnel to automatically check for updates."));

    // The order of these calls decides what is shown on top, not the order of creation: General
    // stands above Auto Layer though it was made later.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(generalGroup_);
    layout->addWidget(autoLayerGroup_);
    layout->addWidget(miscGroup_);
    layout->addWidget(buttonBox_);
    // Ties the dialog to the size its contents ask for: the user can't resize it, and it follows
    // when a text changes length.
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
    using namespace KvSettings;
    loadBox(createLayerBox_, kCreateNewLayer);
    loadBox(layerMaskBox_, kUseLayerMask);
    loadBox(brushOnOriginalBox_, kEnableBrushOnOriginal);
    loadBox(stickyBox_, kEnableStickyMode);
    loadBox(tooltipsBox_, kEnableTooltip);
    loadBox(autoUpdateBox_, kEnableAutoUpdate);
}

// Every box is written, touched or not. A stored 2 loads as a clear box, so OK turns it into 0
// even when the user changed nothing.
void KvPreferencesDialog::okClicked() {
    using namespace KvSettings;
    // Integers, not booleans: the plug-ins read the same file.
    // One bounded wait for the store for all six keys.
    const auto settings = openForWriting();
    const auto store = [&](const Setting<int>& setting, const QCheckBox* box) {
        // If settings tests false, each call does nothing and the dialog still closes as accepted.
        if (settings) write(*settings, setting, box->isChecked() ? 1 : 0);
    };
    store(kCreateNewLayer, createLayerBox_);
    store(kUseLayerMask, layerMaskBox_);
    store(kEnableBrushOnOriginal, brushOnOriginalBox_);
    store(kEnableStickyMode, stickyBox_);
    store(kEnableTooltip, tooltipsBox_);
    store(kEnableAutoUpdate, autoUpdateBox_);
    accept();
}
