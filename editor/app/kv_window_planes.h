// The picture and the mask the main window is built over, as memory it
// edits in place (shared segments or the file mode's images).
#pragma once
#include <QtGlobal>

struct KvWindowPlanes {
    int width = 0;
    int height = 0;
    uchar* argb = nullptr;  // B, G, R, A bytes per pixel
    int argbBytesPerLine = 0;
    uchar* mask = nullptr;  // one byte per pixel
    int maskBytesPerLine = 0;
};
