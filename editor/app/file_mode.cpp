#include "app/file_mode.h"

#include <QDateTime>

#include "app/editor_memory.h"
#include "app/picture_file.h"
#include "support/kv_trace_log.h"

namespace {

// The picture is the second argument; the first is a mode word, whatever
// it holds.
const int kPathArgument = 2;

QString picturePath(const QStringList& arguments) {
    if (arguments.size() <= kPathArgument) throw KvTextError("Error: missing input file argument.");
    return arguments.at(kPathArgument);
}

KvPlanes planesOver(QImage& picture, QImage& mask) {
    KvPlanes p;
    p.width = picture.width();
    p.height = picture.height();
    p.argb = picture.bits();
    p.argbBytesPerLine = static_cast<int>(picture.bytesPerLine());
    p.mask = mask.bits();
    p.maskBytesPerLine = static_cast<int>(mask.bytesPerLine());
    return p;
}

int editFile(QApplication& app, const QString& path, const KvStartupHooks& hooks) {
    // The whole need is checked from the header, before the picture is read.
    const qint64 limit = hooks.memoryLimit ? hooks.memoryLimit() : editorMemoryLimit();
    KvPictureFile file =
        readPictureFile(path, [limit](QSize declared) { requireEditorMemory(declared, KvPlaneOwner::Editor, limit); });
    QImage mask = newKeepMask(file.picture.size());
    std::unique_ptr<KvEditorWindow> window = hooks.makeWindow(planesOver(file.picture, mask));
    runWindow(app, *window);
    const int result = window->result();
    // The window's display images, undo ring and marks backup are not
    // needed to write the file: they go before it is written, which lowers
    // the peak of the save by their size.
    window.reset();
    switch (result) {
    case KV_WINDOW_OK:
        savePictureFile(file, mask);
        kvTrace("KQ-Main() Varnel 3 - end", QDateTime::currentDateTime());
        return KV_EXIT_OK;
    case KV_WINDOW_CANCELLED: return KV_EXIT_FAILED;
    default: throw KvTextError("Error: Exception in Varnel 3");
    }
}

}  // namespace

int runFileMode(QApplication& app, const QStringList& arguments, const KvStartupHooks& hooks) {
    try {
        return editFile(app, picturePath(arguments), hooks);
    } catch (const KvTextError& error) {
        hooks.tellUser(QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        hooks.tellUser("Error: out of memory.");
    }
    return KV_EXIT_FAILED;
}
