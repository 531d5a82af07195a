// Writes a picture file again in its own form with the mask as the alpha of
// its edited (first) page: the same bit depth, colour kind, compression,
// predictor, strips or tiles, byte order and tags; the colour samples as
// the file holds them wherever the editor left a colour as it showed it;
// every other page copied as it was, compressed data and all. Strip by
// strip (or tile by tile) straight into the new file: no page is ever held
// whole in memory.
#pragma once
#include <QImage>
#include <string>

#include "app/tiff_page_form.h"

// in: the file as read (any current directory); out: a new, empty file
// opened for writing. picture (32-bit ARGB) and mask (8-bit) are in the
// upright form the editor showed. *pagesWritten: the pages out holds. False,
// with *why, when a step fails.
bool writeBackTiff(TIFF* in, TIFF* out, const KvTiffPageForm& form, const QImage& picture, const QImage& mask,
                   tdir_t* pagesWritten, std::string* why);

// The mode string for opening the new file: the same byte order and
// classic or big TIFF as in.
std::string writeModeLike(TIFF* in);
