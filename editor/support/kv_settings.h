// Every key of the editor's settings store with the default its readers pass
// when the key is absent, each written once here. The store is a
// default-constructed QSettings, opened anew at each access; nothing is
// cached.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <memory>

namespace KvSettings {

template <typename T>
struct Setting {
    const char* key;
    T fallback;
};

// Window state, written when the window closes.
inline const Setting<QByteArray> kGeometry{"geometry", {}};
inline constexpr Setting<int> kBrushSize{"brushSize", 50};
inline constexpr Setting<int> kUserFontSize{"UserFontSize", 8};
// The Brush Size slider's range; a stored size outside it (a damaged or
// hand-edited file) is taken at the nearest end. The font size has no
// control; the common range of font sizes bounds it.
inline constexpr int kBrushSizeMin = 1;
inline constexpr int kBrushSizeMax = 255;
inline constexpr int kUserFontSizeMin = 1;
inline constexpr int kUserFontSizeMax = 72;

// Background of the Keep and Cut views.
inline constexpr Setting<bool> kUseCheckerboard{"USE_CHECKERBOARD", true};
inline const Setting<QColor> kBgColor{"BG_COLOR", QColor(100, 100, 100, 255)};

// Preferences, stored as the integers 0 and 1 so the plug-ins read them too.
// The dialog shows automatic updates on when the key is absent, yet the
// automatic check itself runs only once the key says so.
inline constexpr Setting<int> kEnableTooltip{"ENABLE_TOOLTIP", 1};
inline constexpr Setting<int> kEnableStickyMode{"ENABLE_STICKYMODE", 0};
inline constexpr Setting<int> kEnableBrushOnOriginal{"ENABLE_BRUSH_ON_ORIGINAL", 0};
inline constexpr Setting<int> kEnableAutoUpdate{"ENABLE_AUTOUPD", 1};
inline constexpr bool kAutoUpdateCheckWhenAbsent = false;
inline constexpr Setting<int> kUseLayerMask{"USE_LAYER_MASK", 0};
inline constexpr Setting<int> kCreateNewLayer{"CREATE_NEW_LAYER", 1};
// Only read; nobody writes it.
inline constexpr Setting<bool> kEnableHqComp{"ENABLE_HQCOMP", true};

// Startup guide: true means it is not shown at start.
inline constexpr Setting<bool> kShowFirstTimeUi{"KV_SHOW_FIRST_TIME_UI", false};

// Update check: the day of the last automatic check and the server asked.
inline const Setting<QString> kLastAutoUpdate{"LAST_AUTOUPD", QStringLiteral("20100101")};
inline constexpr const char* kLastAutoUpdateFormat = "yyyyMMdd";
inline const Setting<QString> kUpdateHost{"UPDATE_HOST", QStringLiteral("www.morvanelabs.com")};
// The maker's web pages and the video tutorials' search page.
inline const Setting<QString> kWebHost{"WEB_HOST", QStringLiteral("www.morvanelabs.com")};
inline const Setting<QString> kVideoChannel{"VIDEO_CHANNEL",
                                            QStringLiteral("https://www.youtube.com/@morvanelabs/search")};

// The stored value as T, the table's default when the key is absent. A value
// that does not convert reads as T's empty value (a colour: black).
template <typename T>
T read(const Setting<T>& setting) {
    return QSettings().value(setting.key, QVariant::fromValue(setting.fallback)).template value<T>();
}

// An integer switch read as Qt reads a bool: "0", "false" and empty are off.
inline bool isOn(const Setting<int>& setting) { return QSettings().value(setting.key, setting.fallback).toBool(); }

// How long a write waits for the store's lock file. Qt's own wait has no
// end: a lock left as a folder, or one a live process never lets go, would
// hang the window for good.
inline constexpr int kStoreLockWaitMs = 1000;

// The store, ready for writing, once its lock file could be taken (and let
// go again) within waitMs; null otherwise, with a trace line: the write is
// skipped. Writes made through the store are saved when it is destroyed.
std::unique_ptr<QSettings> openForWriting(int waitMs = kStoreLockWaitMs);

template <typename T>
void write(QSettings& store, const Setting<T>& setting, const T& value) {
    store.setValue(setting.key, QVariant::fromValue(value));
}

template <typename T>
void write(const Setting<T>& setting, const T& value) {
    if (const auto store = openForWriting()) write(*store, setting, value);
}

inline bool contains(const Setting<QByteArray>& setting) { return QSettings().contains(setting.key); }

// Named reads for the keys more than one place reads.
inline int brushSize() { return std::clamp(read(kBrushSize), kBrushSizeMin, kBrushSizeMax); }
inline int userFontSize() { return std::clamp(read(kUserFontSize), kUserFontSizeMin, kUserFontSizeMax); }
inline bool useCheckerboard() { return read(kUseCheckerboard); }
inline QColor backgroundColour() { return read(kBgColor); }
inline bool stickyMode() { return isOn(kEnableStickyMode); }
inline bool highQualityCompute() { return read(kEnableHqComp); }
inline bool tooltipsEnabled() { return isOn(kEnableTooltip); }
inline bool brushOnOriginal() { return isOn(kEnableBrushOnOriginal); }
inline bool firstTimeUiSuppressed() { return read(kShowFirstTimeUi); }
inline QString updateHost() { return read(kUpdateHost); }

}  // namespace KvSettings
