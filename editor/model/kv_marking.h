// What the paint view hands the image model: the tool in use, the steps of a
// brush stroke, and the view modes the model renders. Shared by the views,
// the model and the window, so each code is written once.
#pragma once
#include <QMetaType>
#include <QPoint>

// The paint view's tools. The numbers are the engine's and the settings'
// codes of them.
enum class KvTool {
    Brush = 1,
    Fill = 2,
    Marquee = 3,
    Hand = 4,
    ColourPick = 5,
    DualColour = 6,
    ForegroundRange = 7,
    BackgroundRange = 8,
};

// The three colour brushes pick colours between strokes.
constexpr bool isColourBrush(KvTool tool) {
    return tool == KvTool::DualColour || tool == KvTool::ForegroundRange || tool == KvTool::BackgroundRange;
}

// Where one event stands in its brush stroke.
enum class KvStrokeStep {
    Begin,          // the press: the first dab
    Segment,        // a move: the segment from the last point
    End,            // the release: the stroke becomes one undo step
    EndAndCompute,  // the release with automatic compute: the compute's snapshot is the undo step
};

// One event of a brush stroke, in picture coordinates.
struct KvStrokeEvent {
    KvStrokeStep step = KvStrokeStep::Segment;
    QPoint from;
    QPoint to;
    int radius = 0;  // brush radius in picture pixels; unused at the end
    int value = 0;   // the mask value the brush paints
    KvTool tool = KvTool::Brush;

    bool draws() const { return step == KvStrokeStep::Begin || step == KvStrokeStep::Segment; }
};
Q_DECLARE_METATYPE(KvStrokeEvent)

// What a view's display image shows. The numbers are the codes of the
// engine's preview export.
enum class KvDisplayMode {
    Original = 0,
    Trimap = 1,
    Keep = 3,
    Cut = 4,
    Mask = 5,
};
