// Re-solving the unknown pixels of one level window by window, each window
// sized for the memory budget and held to the existing alpha along its
// inner edges.
#pragma once

#include <functional>

#include "core/img.h"

struct RefineWindowGeometry {
    int width;   // window width
    int height;  // window height
    int stepX;   // distance between window origins along a row
    int stepY;   // distance between rows of windows
};

// One window of the walk: its origin and the width of the fixed band on
// each side (0 where the side lies on the level's edge).
struct RefineWindow {
    int x, y;
    int left, top, right, bottom;
};

// Window side from the budget (pixels of working memory): sqrt(budget *
// 1000 / 1940), at most 768.
int refineWindowSide(int budget);

// Window size and steps for a W x H level; never below 1 pixel, so that
// every walk advances.
RefineWindowGeometry refineWindowGeometry(int budget, int levelWidth, int levelHeight);

// Visits the windows in raster order; the last window of a row or column is
// moved back onto the level's edge.
void walkRefineWindows(const RefineWindowGeometry& g, int levelWidth, int levelHeight,
                       const std::function<void(const RefineWindow&)>& visit);

// Re-solves the unknown pixels (trimap 0) of the alpha plane in windows,
// smoothing each solved window with the guided bilateral filter when asked.
// Only pixels the trimap marks as unknown are written. Returns 0; failures
// of the solver, the filter, the work images and the progress callback are
// thrown.
int refineAlphaMW(IMG<uchar, 1>* const colour[3], IMG<uchar, 1>* trimap, IMG<uchar, 1>* alpha, bool smooth);
