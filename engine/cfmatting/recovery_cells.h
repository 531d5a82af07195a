// How the colour recoveries cut a picture into square cells.
#pragma once
#include <vector>

#include <opencv2/core.hpp>

struct CellSpan {
    int start;
    int size;
};

// Cells of `cell` pixels from 0 along `length`; a remainder shorter than a
// quarter cell joins the last cell, a longer one forms a cell of its own.
std::vector<CellSpan> cellSpans(int length, int cell);

// Rows outer, columns inner, over a cols x rows picture.
std::vector<cv::Rect> cellGrid(int cols, int rows, int cell);

// The grid recovery's cell side for a picture whose larger side is
// `longerSide`: 100 pixels more for every 1200 of it, at most 600.
int gridCellSize(int longerSide);

// The progress weight of one grid cell: 1 / (number of cells), in single
// precision. Weighting by the picture's size in cells, 1 / ((w / s) x
// (h / s)), sums past 1 when remainders form cells of their own (a 240 x
// 200 picture of 100-pixel cells: 6 cells of weight 1/4.8), and the
// reports then run past the total while cells are still being recovered.
float gridCellWeight(int cellCount);
