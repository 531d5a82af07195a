// Trimap/mask files: an 8-bit TIFF with a grey colour table, one byte per
// pixel exactly as the mask holds it. Whether the file holds a trimap
// (marking stage) or a computed mask (refine stage) is kept in a TIFF tag
// of our own, so the pixels are never changed to carry it. Files written
// without the tag carried the stage in bit 1 of the first pixel; that is
// still read.
#pragma once
#include <QImage>
#include <QString>

enum class MaskFileStage { Trimap, Mask };

// Writes to a temporary file beside path and renames it over path, so a
// failed save leaves any existing file intact. Empty on success, else the
// reason.
QString writeMaskTiff(const QString& path, const QImage& mask, MaskFileStage stage);

// Makes libtiff know the stage tag (once per process), so that reading a
// trimap/mask file through any libtiff reader, Qt's included, does not warn
// about an unknown field.
void registerMaskStageTag();

// The stage of a loaded file: the tag when the file has one, else bit 1 of
// the first byte of the loaded mask (set: trimap).
MaskFileStage maskFileStage(const QString& path, uchar firstMaskByte);
