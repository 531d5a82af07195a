// Reading a saved trimap or mask file into mask bytes.
#pragma once
#include <QImage>
#include <QSize>
#include <QString>

struct TrimapFile {
    QImage grey;    // Format_Grayscale8 of the expected size when ok
    QString error;  // the file and the reason when not
    bool ok() const { return error.isEmpty(); }
};

// Accepts only an 8-bit grey or an indexed file of the given size (indexed
// values go through the file's colour table to grey); a colour file would
// put its channel bytes into the mask as marks.
TrimapFile readTrimapFile(const QString& path, QSize expected);
