// The picture and the mask the editor's window is built over, as memory it
// edits in place: the shared segments of the exchange, or the file mode's
// own images. Nothing is copied; wrap them without copying, e.g.
//   QImage(planes.argb, w, h, planes.argbBytesPerLine, QImage::Format_ARGB32)
//   QImage(planes.mask, w, h, planes.maskBytesPerLine, QImage::Format_Indexed8)
#pragma once

struct KvPlanes {
    int width = 0;
    int height = 0;
    unsigned char* argb = nullptr;  // B, G, R, A bytes per pixel
    int argbBytesPerLine = 0;
    unsigned char* mask = nullptr;  // one byte per pixel
    int maskBytesPerLine = 0;
};
