// Renders the scalable application icon to square PNGs for the hicolor theme's fixed-size folders:
//   rizovo-render-icon ICON.svg OUT_DIR SIZE...   writes OUT_DIR/SIZE.png for every SIZE
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Fewer than four arguments means no size was given; exit code 2 marks bad arguments and 1 a
    // file that cannot be read or written.
    if (argc < 4) {
        std::fputs("usage: rizovo-render-icon ICON.svg OUT_DIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "rizovo-render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir outDir(QString::fromLocal8Bit(argv[2]));
    // mkpath(".") creates the output directory with any missing parents and also succeeds when it
    // already exists.
    if (!outDir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "rizovo-render-icon: cannot create %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        // Each size is checked only when its turn comes, so "16 abc" writes 16.png and then exits
        // with 2; accepted sizes run from 1 to 4096.
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "rizovo-render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Filling with transparency first keeps whatever the SVG leaves unpainted transparent in
        // the PNG.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Painting is ended before the save so the image is no longer being painted on while it is
        // written.
        painter.end();
        const QString path = outDir.filePath(QStringLiteral("%1.png").arg(size));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "rizovo-render-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
