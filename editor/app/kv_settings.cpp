#include "app/kv_settings.h"

#include <QSettings>

namespace KvSettings {

int brushSize() { return QSettings().value(kBrushSize, kDefaultBrushSize).toInt(); }
bool useCheckerboard() { return QSettings().value(kUseCheckerboard, kDefaultUseCheckerboard).toBool(); }
// A value that is not a colour converts to an invalid colour, whose
// components read as 0: the background becomes black, as Qt converts it.
QColor backgroundColour() { return QSettings().value(kBgColor, kDefaultBgColor).value<QColor>(); }
bool stickyMode() { return QSettings().value(kEnableStickyMode, false).toBool(); }
bool highQualityCompute() { return QSettings().value(kEnableHqComp, kDefaultEnableHqComp).toBool(); }
bool tooltipsEnabled() { return QSettings().value(kEnableTooltip, kDefaultEnableTooltip).toBool(); }
bool brushOnOriginal() { return QSettings().value(kEnableBrushOnOriginal, kDefaultEnableBrushOnOriginal).toBool(); }
bool firstTimeUiSuppressed() { return QSettings().value(kShowFirstTimeUi, kDefaultShowFirstTimeUi).toBool(); }
QString updateHost() { return QSettings().value(kUpdateHost, kDefaultUpdateHost).toString(); }

}  // namespace KvSettings
