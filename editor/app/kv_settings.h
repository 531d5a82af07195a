// Every key of the editor's settings store with the default its readers pass
// when the key is absent. The store is a default-constructed QSettings,
// opened anew at each access; nothing is cached.
#pragma once
#include <QColor>
#include <QString>

namespace KvSettings {

// Window state, written when the window closes.
inline constexpr const char* kGeometry = "geometry";
inline constexpr const char* kBrushSize = "brushSize";
inline constexpr int kDefaultBrushSize = 50;
inline constexpr const char* kUserFontSize = "UserFontSize";
inline constexpr int kDefaultUserFontSize = 8;

// Background of the Keep and Cut views.
inline constexpr const char* kUseCheckerboard = "USE_CHECKERBOARD";
inline constexpr bool kDefaultUseCheckerboard = true;
inline constexpr const char* kBgColor = "BG_COLOR";
inline const QColor kDefaultBgColor{100, 100, 100, 255};

// Preferences, stored as the integers 0 and 1 so the plug-ins read them too.
inline constexpr const char* kEnableTooltip = "ENABLE_TOOLTIP";
inline constexpr int kDefaultEnableTooltip = 1;
inline constexpr const char* kEnableStickyMode = "ENABLE_STICKYMODE";
inline constexpr int kDefaultEnableStickyMode = 0;
inline constexpr const char* kEnableBrushOnOriginal = "ENABLE_BRUSH_ON_ORIGINAL";
inline constexpr int kDefaultEnableBrushOnOriginal = 0;
inline constexpr const char* kEnableAutoUpdate = "ENABLE_AUTOUPD";
inline constexpr int kDefaultEnableAutoUpdateInDialog = 1;
inline constexpr const char* kUseLayerMask = "USE_LAYER_MASK";
inline constexpr int kDefaultUseLayerMask = 0;
inline constexpr const char* kCreateNewLayer = "CREATE_NEW_LAYER";
inline constexpr int kDefaultCreateNewLayer = 1;
// Only read; nobody writes it.
inline constexpr const char* kEnableHqComp = "ENABLE_HQCOMP";
inline constexpr bool kDefaultEnableHqComp = true;

// Startup guide: true means it is not shown at start.
inline constexpr const char* kShowFirstTimeUi = "KV_SHOW_FIRST_TIME_UI";
inline constexpr bool kDefaultShowFirstTimeUi = false;

// Update check: the day of the last automatic check and the server asked.
inline constexpr const char* kLastAutoUpdate = "LAST_AUTOUPD";
inline constexpr const char* kDefaultLastAutoUpdate = "20100101";
inline constexpr const char* kLastAutoUpdateFormat = "yyyyMMdd";
inline constexpr const char* kUpdateHost = "UPDATE_HOST";
inline constexpr const char* kDefaultUpdateHost = "www.morvanelabs.com";

// Typed reads with the table's defaults, for the keys more than one place reads.
int brushSize();
bool useCheckerboard();
QColor backgroundColour();
bool stickyMode();
bool highQualityCompute();
bool tooltipsEnabled();
bool brushOnOriginal();
bool firstTimeUiSuppressed();
QString updateHost();

}  // namespace KvSettings
