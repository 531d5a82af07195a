// The file mode's OK at 12 and 48 megapixels: writing the picture back with
// the mask as its alpha (savePictureFile), against the same page's plain
// libtiff encoding (the file's own encoding time: RGBA rows from memory,
// same compression, written and synced) and against the save the editor
// made before (Qt's TIFF writer into memory, then one checked write). Also
// the reading of the picture (readPictureFile). The pictures are the sample
// photo scaled up, 8-bit RGB, uncompressed and LZW with predictor, in files
// beside the temporary folder's others (on disk, warm in the page cache as
// after the editor read them).
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <vector>

#include <tiffio.h>

#include "app/picture_file.h"

namespace {

enum Kind { kUncompressed = 0, kLzw = 1 };

QTemporaryDir& workFolder() {
    static QTemporaryDir dir;
    return dir;
}

QSize sizeOf(int megapixels) { return megapixels == 48 ? QSize(8000, 6000) : QSize(4000, 3000); }

void setPage(TIFF* tif, QSize size, int samples, Kind kind) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (samples == 4) {
        uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION, kind == kLzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    if (kind == kLzw) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
}

// The photo at the size asked, as 8-bit RGB rows.
const QImage& photo(int megapixels) {
    static std::map<int, QImage> photos;
    QImage& image = photos[megapixels];
    if (image.isNull())
        image = QImage(QString(KV_SOURCE_DIR) + "/samples/cat.tif")
                    .scaled(sizeOf(megapixels), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
    return image;
}

// Writes the photo as a TIFF page of the kind asked, from rows with the
// given samples per pixel (4: the photo's rows with an alpha byte added).
bool writePage(const QString& path, int megapixels, Kind kind, int samples, bool sync) {
    const QImage& rgb = photo(megapixels);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    setPage(tif, rgb.size(), samples, kind);
    std::vector<uint8_t> row(size_t(rgb.width()) * samples, 255);
    bool ok = true;
    for (int y = 0; y < rgb.height() && ok; ++y) {
        const uchar* from = rgb.constScanLine(y);
        if (samples == 3) std::copy(from, from + rgb.width() * 3, row.begin());
        else
            for (int x = 0; x < rgb.width(); ++x) std::copy(from + 3 * x, from + 3 * x + 3, &row[size_t(x) * 4]);
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    ok = ok && TIFFFlush(tif) == 1 && (!sync || fdatasync(TIFFFileno(tif)) == 0);
    TIFFClose(tif);
    return ok;
}

QString sourcePicture(int megapixels, Kind kind) {
    const QString path = workFolder().filePath(QString("source-%1-%2.tif").arg(megapixels).arg(int(kind)));
    if (!QFile::exists(path)) writePage(path, megapixels, kind, 3, false);
    return path;
}

QImage rampMask(QSize size) {
    QImage mask = newKeepMask(size);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < size.width(); ++x) row[x] = uchar((x + y) & 0xff);
    }
    return mask;
}

void restore(const QString& from, const QString& to) {
    std::filesystem::copy_file(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
}

void BM_OkWriteBack(benchmark::State& state) {
    const int megapixels = int(state.range(0));
    const Kind kind = Kind(state.range(1));
    const QString source = sourcePicture(megapixels, kind), path = workFolder().filePath("picture.tif");
    const QImage mask = rampMask(sizeOf(megapixels));
    for (auto _ : state) {
        state.PauseTiming();
        restore(source, path);
        const KvPictureFile file = readPictureFile(path);
        state.ResumeTiming();
        savePictureFile(file, mask);
    }
}

void BM_PlainEncode(benchmark::State& state) {
    const int megapixels = int(state.range(0));
    const Kind kind = Kind(state.range(1));
    photo(megapixels);
    const QString path = workFolder().filePath("plain.tif");
    for (auto _ : state)
        if (!writePage(path, megapixels, kind, 4, true)) state.SkipWithError("cannot write");
}

// The save before: the ARGB picture through Qt's TIFF writer into memory,
// then written in one checked write and renamed over the picture.
void BM_QtSaveAsBefore(benchmark::State& state) {
    const int megapixels = int(state.range(0));
    QImage picture = photo(megapixels).convertToFormat(QImage::Format_ARGB32);
    const QString path = workFolder().filePath("qt.tif");
    for (auto _ : state) {
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        QImageWriter writer(&encoded, "TIFF");
        writer.setQuality(100);
        writer.write(picture);
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(encoded.data());
        file.commit();
    }
}

void BM_ReadPicture(benchmark::State& state) {
    const QString source = sourcePicture(int(state.range(0)), Kind(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(readPictureFile(source).picture.constBits());
}

void sizesAndKinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"MP", "lzw"})
        ->Args({12, kUncompressed})
        ->Args({12, kLzw})
        ->Args({48, kUncompressed})
        ->Args({48, kLzw});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

}  // namespace

BENCHMARK(BM_OkWriteBack)->Apply(sizesAndKinds);
BENCHMARK(BM_PlainEncode)->Apply(sizesAndKinds);
BENCHMARK(BM_QtSaveAsBefore)
    ->ArgNames({"MP"})
    ->Arg(12)
    ->Arg(48)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ReadPicture)->Apply(sizesAndKinds);
