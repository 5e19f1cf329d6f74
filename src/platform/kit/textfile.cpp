// The text-file output: character cells to code page 437 lines.
#include "platform/kit/textfile.h"

#include <QByteArray>
#include <QSaveFile>
#include <algorithm>
#include <array>

namespace kit {

namespace {

// Code page 437 from 0x80 to 0xFF: the text file's rules use its box-drawing
// characters, and its letters cover Spanish text but for a few capitals.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

char toCp437(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return static_cast<char>(u);
    for (int i = 0; i < 128; ++i)
        if (kCp437High[i] == u)
            return static_cast<char>(0x80 + i);
    // Capitals the code page lacks (Á, Í, Ó, Ú...) keep their base letter.
    const QString base = c.decomposition();
    if (!base.isEmpty() && base.at(0).unicode() < 0x80)
        return static_cast<char>(base.at(0).unicode());
    return '?';
}

} // namespace

bool writeTextPages(const QString& path, int pageCount, int lineCount,
    const std::function<std::vector<PageRecord::Text>(int index)>& textsOf)
{
    QByteArray out;
    for (int p = 0; p < pageCount; ++p) {
        std::vector<QString> lines(static_cast<size_t>(std::max(0, lineCount)));
        for (const PageRecord::Text& t : textsOf(p)) {
            const int y = static_cast<int>(t.pos.y());
            const int x = static_cast<int>(t.pos.x());
            if (y < 0 || x < 0)
                continue;
            if (static_cast<size_t>(y) >= lines.size())
                lines.resize(static_cast<size_t>(y) + 1);
            QString& line = lines[static_cast<size_t>(y)];
            if (line.size() < x + t.text.size())
                line = line.leftJustified(x + t.text.size(), u' ');
            line.replace(x, t.text.size(), t.text);
        }
        while (!lines.empty() && lines.back().trimmed().isEmpty())
            lines.pop_back();
        if (p > 0)
            out += '\f';
        for (QString& line : lines) {
            while (!line.isEmpty() && line.back() == u' ')
                line.chop(1);
            for (QChar c : line)
                out += toCp437(c);
            out += "\r\n";
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(out) != out.size())
        return false;
    return file.commit();
}

} // namespace kit
