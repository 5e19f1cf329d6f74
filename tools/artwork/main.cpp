// artwork OUTPUT_FOLDER: writes every registered drawing as
// OUTPUT_FOLDER/<folder>/<name>.png.
#include "artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

namespace artwork {
std::vector<Entry>& registry()
{
    // Constructed on the first call rather than at static initialization, so code in other files
    // that reaches the registry during its own static initialization finds the vector already
    // built.
    static std::vector<Entry> entries;
    return entries;
}
} // namespace artwork

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when it is
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    int written = 0;
    for (const auto& e : artwork::registry()) {
        QImage img(e.width, e.height, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // Scoped so the painter is destroyed, ending its painting on img, before the image is
            // saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            e.draw(p, e.width, e.height);
        }
        QDir().mkpath(out + u'/' + e.folder);
        const QString path = out + u'/' + e.folder + u'/' + e.name.toLower() + QStringLiteral(".png");
        if (!img.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        ++written;
    }
    std::printf("%d pictures written\n", written);
    return 0;
}
