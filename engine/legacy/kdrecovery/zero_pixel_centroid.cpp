/*
 * Finds the mean position, truncated to whole pixels, of the zero bytes in an inclusive rectangle
 * of the known map, and sets a flag from their spread along each axis.
 */
#include "compute/kdtree_tiler.h"

int* KDTreeTiler::zeroPixelCentroid(int x0, int x1, int y0, int y1, int* cx, int* cy, int* cutRows) const {
    double sx = 0.0, sy = 0.0;
    int64_t n = 0;
    for (int y = y0; y <= y1; ++y) {
        const uchar* row = knownMap + ptrdiff_t(y) * knownMapStep;
        for (int x = x0; x <= x1; ++x)
            if (row[x] == 0) {
                sx += x;
                sy += y;
                ++n;
            }
    }
    // No zero byte: 0 / 0 has no centroid; the rectangle's centre stands in.
    if (n == 0) {
        *cx = int((double(x0) + double(x1)) / 2.0);
        *cy = int((double(y0) + double(y1)) / 2.0);
        *cutRows = 1;
        return cutRows;
    }
    *cx = int(sx / double(n));
    *cy = int(sy / double(n));
    // Plain sums suffice because both axes share the same count. Zeros at (0,0), (0,1) and (0,2)
    // give vx 0 and vy 2, so the flag is 1; a tie also gives 1.
    double vx = 0.0, vy = 0.0;
    for (int y = y0; y <= y1; ++y) {
        const uchar* row = knownMap + ptrdiff_t(y) * knownMapStep;
        for (int x = x0; x <= x1; ++x)
            if (row[x] == 0) {
                const int dx = x - *cx, dy = y - *cy;
                vx += double(dx * dx);
                vy += double(dy * dy);
            }
    }
    *cutRows = vx <= vy ? 1 : 0;
    return cutRows;
}
