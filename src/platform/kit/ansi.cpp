#include "platform/kit/ansi.h"

#include <array>

namespace kit {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

int encodeOne(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

QString fromAnsi(std::string_view bytes)
{
    QString out;
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* d = out.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(static_cast<char16_t>(b));
    }
    return out;
}

std::string toAnsi(const QString& text, bool* lossless)
{
    // Text typed or pasted may arrive decomposed (a + combining accent); the
    // code page only holds the precomposed letters.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    std::string out;
    out.reserve(static_cast<size_t>(composed.size()));
    bool ok = true;
    for (QChar c : composed) {
        const int b = encodeOne(c.unicode());
        if (b < 0) {
            ok = false;
            out.push_back('?');
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

} // namespace kit
