// The tool buttons of the panel column, by their ids in the window's tool
// button group.
#pragma once

enum class KvToolButton {
    None = -1,  // no button checked
    KeepBrush = 0,
    CutBrush = 1,
    ComputeBrush = 2,
    KeepFill = 3,
    CutFill = 4,
    ComputeFill = 5,
    Marquee = 6,
    Hand = 7,
    DualColourBrush = 8,
    ForegroundRangeBrush = 9,
    BackgroundRangeBrush = 10,
};
inline constexpr int kToolButtonCount = 11;
