// The startup guide's pictures, painted in the editor's dark theme: seven
// pages of 800 x 551 (a title page, five workflow steps, a closing page
// with three link bands) and the two arrow icons of its bottom bar.
#pragma once
#include <QIcon>
#include <QPixmap>

inline constexpr int kFirstTimePageCount = 7;
inline constexpr int kFirstTimePageWidth = 800;
inline constexpr int kFirstTimePageHeight = 551;
// The link bands of the last page start this far down the picture.
inline constexpr int kFirstTimeLinksTop = 100;
inline constexpr int kFirstTimeLinksLeft = 50;

// Page n (1..7); any other number gives page 1.
QPixmap firstTimePage(int page);
QIcon firstTimeArrowIcon(bool forward);
