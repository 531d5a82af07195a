// Decodes the edited page of a picture file into the picture the editor
// shows: 32-bit ARGB, upright as the file's orientation asks, the colours as
// stored (16-bit samples rounded to 8 bits, grey repeated into R, G and B)
// and opaque whatever alpha the file holds, so the views show exactly the
// colours that OK writes the new alpha over.
#pragma once
#include <QImage>
#include <string>

#include "app/tiff_page_form.h"

// The picture, or a null image with *why set when a strip or tile cannot be
// decoded (why stays empty when the image itself could not be allocated).
QImage decodeTiffPage(TIFF* tif, const KvTiffPageForm& form, std::string* why);

// Where a stored row starts in a display plane and how far one stored pixel
// along it moves, in bytes.
struct KvRowWalk {
    ptrdiff_t start = 0;
    ptrdiff_t step = 0;
};
KvRowWalk rowWalkOf(const KvDisplayPlacement& place, uint32_t column, uint32_t row, qsizetype bytesPerLine,
                    int bytesPerPixel);
