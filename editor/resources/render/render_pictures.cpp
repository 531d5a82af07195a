// Renders SVG pictures to PNG at their own size and at twice it (the
// "@2x" file that Qt picks on high-density screens).
// Usage: kv_render_pictures OUT_DIR FILE.svg...
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {
bool renderAt(QSvgRenderer& svg, int scale, const QString& path) {
    QImage image(svg.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image.save(path, "PNG");
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kv_render_pictures OUT_DIR FILE.svg...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        QSvgRenderer svg(source);
        const QString base = outDir + "/" + QFileInfo(source).completeBaseName();
        if (!svg.isValid() || !renderAt(svg, 1, base + ".png") || !renderAt(svg, 2, base + "@2x.png")) {
            std::fprintf(stderr, "kv_render_pictures: cannot render %s\n", argv[i]);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
