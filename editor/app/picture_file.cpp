#include "app/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "app/image_allocation.h"
#include "app/tiff_handle.h"
#include "app/tiff_picture_reader.h"
#include "app/tiff_write_back.h"
#include "binding/kv_im_proc.h"

namespace {
const char* const kAllocationFailure = "Error: fail to allocate memory for input file";
// The editor takes pictures of up to 256 megapixels (1 GB as 32-bit
// pixels) and reports larger ones.
const int kAllocationLimitMB = kImageAllocationLimitMB;
// The picture is read with read(), not through a memory map: the pages of a
// mapped file count in the program's memory, up to the whole file at once,
// on top of the decoded picture (144 MB more at OK for a 48 MP RGB file).
const char* const kReadPicture = "rm";

[[noreturn]] void fail(const QString& text) { throw KvTextError(text.toStdString()); }

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString withReason(const std::string& why, const KvTiffHandle& tif) {
    QString text = QString::fromStdString(why);
    if (!tif.lastError().empty()) text += QString(" (%1)").arg(QString::fromStdString(tif.lastError()));
    return text;
}

// The file opened for reading with the stamp of what was opened.
int openForReading(const QString& path, KvFileStamp* stamp) {
    const int fd = ::open(localPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat s {};
    const std::optional<KvFileStamp> opened = fileStampOf(fd);
    if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || !opened) {
        ::close(fd);
        return -1;
    }
    *stamp = *opened;
    return fd;
}

[[noreturn]] void failChanged(const QString& path) {
    fail(QString("Error: cannot save %1: the file on disk is no longer the one the editor read (another program "
                 "changed or replaced it); nothing was written.")
             .arg(path));
}

void checkUnchanged(const KvPictureFile& file) {
    const std::optional<KvFileStamp> now = fileStampAt(localPath(file.path));
    if (!now || !(*now == file.stamp)) failChanged(file.path);
}

// The new file beside the picture, removed again unless it was renamed
// over the picture.
class SaveFile {
public:
    explicit SaveFile(const QString& path) {
        const QFileInfo info(path);
        name_ = localPath(info.absolutePath() + "/." + info.fileName() + ".kvsave-XXXXXX");
        fd_ = mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) fail(QString("Error: cannot save %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    }
    ~SaveFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(name_.c_str());
    }
    // The descriptor, now owned by the caller.
    int release() { return std::exchange(fd_, -1); }
    const std::string& name() const { return name_; }
    bool renameOver(const QString& path) {
        renamed_ = ::rename(name_.c_str(), localPath(path).c_str()) == 0;
        return renamed_;
    }

private:
    std::string name_;
    int fd_ = -1;
    bool renamed_ = false;
};

// The page is written by the form read now, which the caller checked
// against the picture's size, so no step reads outside the picture.
tdir_t writeWhole(const KvPictureFile& file, const KvTiffPageForm& form, const QImage& mask, KvTiffHandle& in,
                  KvTiffHandle& out) {
    const QString& path = file.path;
    std::string why;
    tdir_t pages = 0;
    if (!writeBackTiff(in.get(), out.get(), form, file.picture, mask, &pages, &why))
        fail(QString("Error: cannot save %1: %2").arg(path, withReason(why, out.lastError().empty() ? in : out)));
    if (TIFFFlush(out.get()) != 1)
        fail(QString("Error: cannot save %1: %2").arg(path, withReason("writing failed", out)));
    if (fdatasync(TIFFFileno(out.get())) != 0)
        fail(QString("Error: cannot save %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    return pages;
}

// The new file, before it replaces the picture, must open with every page
// written and its first page of the form written.
bool readsBackWhole(const std::string& name, tdir_t pages, const KvTiffPageForm& form) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    KvTiffHandle written = KvTiffHandle::overFd(fd, name, "r");
    if (!written || TIFFNumberOfDirectories(written.get()) != pages) return false;
    try {
        const KvTiffPageForm back = tiffPageFormOf(written.get(), name);
        return back.width == form.width && back.height == form.height && back.bitsPerSample == form.bitsPerSample &&
               back.colourSamples == form.colourSamples && back.hasAlpha && back.orientation == form.orientation;
    } catch (const KvTextError&) {
        return false;
    }
}

}  // namespace

KvPictureFile readPictureFile(const QString& path, const std::function<void(QSize)>& checkSize) {
    const QFileInfo info(path);
    if (!info.exists()) fail(QString("Error: the file %1 does not exist.").arg(path));
    if (!info.isFile() || !info.isReadable()) fail(QString("Error: the file %1 cannot be read.").arg(path));

    KvPictureFile file;
    file.path = path;
    const int fd = openForReading(path, &file.stamp);
    if (fd < 0) fail(QString("Error: the file %1 cannot be read.").arg(path));
    KvTiffHandle tif = KvTiffHandle::overFd(fd, localPath(path), kReadPicture);
    if (!tif) fail(QString("Error: %1 is not a TIFF picture.").arg(path));
    file.form = tiffPageFormOf(tif.get(), localPath(path));
    if (qint64(file.form.width) * file.form.height * 4 > qint64(kAllocationLimitMB) * 1024 * 1024)
        fail(kAllocationFailure);
    if (checkSize) checkSize(QSize(int(file.form.displayWidth()), int(file.form.displayHeight())));
    std::string why;
    file.picture = decodeTiffPage(tif.get(), file.form, &why);
    if (file.picture.isNull()) {
        if (why.empty()) fail(kAllocationFailure);
        fail(QString("Error: cannot read the picture in %1: %2").arg(path, withReason(why, tif)));
    }
    return file;
}

QImage newKeepMask(const QSize& size) {
    QImage mask(size, QImage::Format_Indexed8);
    if (mask.isNull()) fail(kAllocationFailure);
    QList<QRgb> greys(256);
    for (int i = 0; i < 256; ++i) greys[i] = qRgb(i, i, i);
    mask.setColorTable(greys);
    mask.fill(255);
    return mask;
}

void savePictureFile(const KvPictureFile& file, const QImage& mask) {
    const QString& path = file.path;
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) fail(QString("Error: cannot save %1: the file is read-only.").arg(path));
    checkUnchanged(file);
    KvFileStamp opened;
    const int fd = openForReading(path, &opened);
    if (fd < 0 || !(opened == file.stamp)) {
        if (fd >= 0) ::close(fd);
        failChanged(path);
    }
    struct stat original {};
    fstat(fd, &original);
    KvTiffHandle in = KvTiffHandle::overFd(fd, localPath(path), kReadPicture);
    if (!in) failChanged(path);
    const KvTiffPageForm form = tiffPageFormOf(in.get(), localPath(path));
    if (form.displayWidth() != uint32_t(file.picture.width()) ||
        form.displayHeight() != uint32_t(file.picture.height()) || mask.size() != file.picture.size() ||
        file.picture.depth() != 32 || mask.depth() != 8)
        failChanged(path);

    SaveFile saved(path);
    KvTiffHandle out = KvTiffHandle::overFd(saved.release(), saved.name(), writeModeLike(in.get()).c_str());
    if (!out) fail(QString("Error: cannot save %1: %2").arg(path, withReason("cannot create the new file", out)));
    fchmod(TIFFFileno(out.get()), original.st_mode & 07777);
    tdir_t pages = 0;
    try {
        pages = writeWhole(file, form, mask, in, out);
    } catch (...) {
        out.abandon();  // the new file is dropped: only the original stays
        throw;
    }
    out.close();
    in.close();
    if (!readsBackWhole(saved.name(), pages, form))
        fail(QString("Error: cannot save %1: the file written does not read back whole; the picture was left as it "
                     "was.")
                 .arg(path));
    // The file may have changed while it was read a second time.
    checkUnchanged(file);
    if (!saved.renameOver(path))
        fail(QString("Error: cannot save %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
}
