// What the whole-program tests need to see from outside the editor: where
// the preview shows the picture on the X screen, a screenshot for a failed
// run, and the alpha channel the editor wrote into a TIFF.
//
//   kv_screen_probe picture-rect          -> "x y width height" on the screen
//   kv_screen_probe screenshot FILE.png
//   kv_screen_probe alpha FILE.tif X Y W H -> "min max soft" over the box
//                                             (soft: values strictly between 0 and 255)
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The Trimap view tints KEEP green; the picture at start is all KEEP. A
// pixel counts as tinted when green leads red and blue by this much.
const int kGreenLead = 30;
// Rows and columns of the picture hold far more tinted pixels than any
// icon of the side column.
const int kMinTintedInRow = 100;
const double kMinTintedShareOfColumn = 0.3;

bool tinted(QRgb c) { return qGreen(c) - std::max(qRed(c), qBlue(c)) >= kGreenLead; }

QImage grabScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

int pictureRect() {
    const QImage shot = grabScreen();
    if (shot.isNull()) {
        std::fprintf(stderr, "no screen to grab\n");
        return 1;
    }
    std::vector<int> rows;
    for (int y = 0; y < shot.height(); ++y) {
        int n = 0;
        for (int x = 0; x < shot.width(); ++x) n += tinted(shot.pixel(x, y));
        if (n >= kMinTintedInRow) rows.push_back(y);
    }
    if (rows.empty()) {
        std::fprintf(stderr, "no tinted picture on the screen\n");
        return 1;
    }
    const int top = rows.front(), bottom = rows.back();
    int left = -1, right = -1;
    for (int x = 0; x < shot.width(); ++x) {
        int n = 0;
        for (int y = top; y <= bottom; ++y) n += tinted(shot.pixel(x, y));
        if (n >= kMinTintedShareOfColumn * (bottom - top + 1)) {
            if (left < 0) left = x;
            right = x;
        }
    }
    if (left < 0) {
        std::fprintf(stderr, "no tinted columns\n");
        return 1;
    }
    std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
    return 0;
}

int screenshot(const char* path) {
    const QImage shot = grabScreen();
    return !shot.isNull() && shot.save(QString::fromLocal8Bit(path)) ? 0 : 1;
}

int alphaStats(const char* path, int x0, int y0, int w, int h) {
    QImageReader reader(QString::fromLocal8Bit(path), "TIFF");
    QImage picture;
    if (!reader.read(&picture)) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, qPrintable(reader.errorString()));
        return 1;
    }
    if (!picture.hasAlphaChannel()) {
        std::fprintf(stderr, "%s has no alpha channel\n", path);
        return 1;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const QRect box = QRect(x0, y0, w, h) & picture.rect();
    if (box.isEmpty()) {
        std::fprintf(stderr, "the box lies outside the picture\n");
        return 1;
    }
    int lo = 255, hi = 0, soft = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const int a = qAlpha(picture.pixel(x, y));
            lo = std::min(lo, a);
            hi = std::max(hi, a);
            soft += a > 0 && a < 255;
        }
    }
    std::printf("%d %d %d\n", lo, hi, soft);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == "picture-rect") return pictureRect();
    if (args.size() == 3 && args[1] == "screenshot") return screenshot(argv[2]);
    if (args.size() == 7 && args[1] == "alpha")
        return alphaStats(argv[2], args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt());
    std::fprintf(stderr, "usage: %s picture-rect | screenshot FILE | alpha FILE X Y W H\n", argv[0]);
    return 2;
}
