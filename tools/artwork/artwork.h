// The program's artwork is drawn in code, one function per bitmap, so every
// picture shares one palette and one hand. Each drawing file registers its
// pictures with a static Drawing object; main() renders them all to PNG.
#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <functional>
#include <vector>

namespace artwork {

struct Entry {
    QString folder; // "bitmaps" or "icons"
    QString name; // resource name, written in lower case
    int width;
    int height;
    std::function<void(QPainter&, int w, int h)> draw;
};

std::vector<Entry>& registry();

struct Drawing {
    Drawing(const QString& folder, const QString& name, int w, int h, std::function<void(QPainter&, int, int)> draw)
    {
        registry().push_back({ folder, name, w, h, std::move(draw) });
    }
};

// The shared palette.
namespace palette {
inline const QColor ink { 0x2B, 0x3A, 0x4A };
inline const QColor blue { 0x2F, 0x6D, 0xB5 };
inline const QColor blueLight { 0x8C, 0xB8, 0xE8 };
inline const QColor red { 0xC6, 0x32, 0x2E };
inline const QColor amber { 0xF2, 0xB1, 0x34 };
inline const QColor green { 0x3D, 0x9A, 0x4B };
inline const QColor paper { 0xFB, 0xF8, 0xF0 };
inline const QColor shadow { 0, 0, 0, 60 };
} // namespace palette

} // namespace artwork
