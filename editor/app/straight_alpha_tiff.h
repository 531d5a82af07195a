// Reads an 8-bit RGBA TIFF whose alpha is unassociated (the form the editor
// saves) without premultiplying it: Qt's reader premultiplies, which loses
// the colours under transparent pixels when a saved cut-out is edited again.
#pragma once
#include <QImage>
#include <QString>

// The picture as 32-bit ARGB with its colours as stored, or a null image
// when the file is of another kind (then Qt's reader takes it).
QImage readStraightAlphaTiff(const QString& path);
