// Small helpers of the window's look: per-widget style sheets from the
// resources and the application font at a given pixel size.
#pragma once
#include <QFont>
#include <QString>

class QToolButton;
class QWidget;

// ":/qss/<name>" read whole as Latin-1; empty when the resource is missing.
QString readStyleSheet(const QString& name);

// The application font at a pixel size, bold or of normal weight.
QFont pixelFont(int pixelSize, bool bold = false);

// Shortens the caption of a fixed-size button with text under its icon when
// it is wider than the button (a long translation, say), with an ellipsis;
// the tooltip then starts with the whole caption. Call after the caption,
// font, size and tooltip are set.
void fitCaption(QToolButton* button);

// Inline styles of the panels, one place for the palette they use.
namespace KvLook {
inline const char* const kWell = "background-color: rgb(45,48,49);";
inline const char* const kPanel = "background-color: rgb(56,60,63);";
inline const char* const kBar = "background-color: rgb(91,97,100);";
inline const char* const kNavPanel = "background-color: rgb(45,49,51);";
inline const char* const kPreviewGround = "background-color: rgb(191,191,191);";
inline const char* const kSwatch = "border: 3px solid rgb(221, 221, 221);";
inline const char* const kViewButtonSelected = "border: 0px;background-color: rgb(191,191,191);color: rgb(56,60,63);";
inline const char* const kViewButtonPlain = "background-color: rgb(91,97,100);";
inline const char* const kViewButtonUnselected =
    "border: 1px solid rgb(64,67,69);background-color: rgb(91,97,100);color: rgb(221,221,221);";
}  // namespace KvLook
