#include "platform/dbf/codepage.h"

#include <array>

namespace dbf {

namespace {

// The small letters with a capital of their own in the Spanish code page, as
// Windows-1252 bytes, and the capital each one maps to.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kAccentedPairs { {
    { 0xE1, 0xC1 }, // á Á
    { 0xE0, 0xC0 }, // à À
    { 0xE4, 0xC4 }, // ä Ä
    { 0xE7, 0xC7 }, // ç Ç
    { 0xE9, 0xC9 }, // é É
    { 0xE8, 0xC8 }, // è È
    { 0xEB, 0xCB }, // ë Ë
    { 0xED, 0xCD }, // í Í
    { 0xEC, 0xCC }, // ì Ì
    { 0xEF, 0xCF }, // ï Ï
    { 0xF1, 0xD1 }, // ñ Ñ
    { 0xF3, 0xD3 }, // ó Ó
    { 0xF2, 0xD2 }, // ò Ò
    { 0xF6, 0xD6 }, // ö Ö
    { 0xFA, 0xDA }, // ú Ú
} };

constexpr std::array<unsigned char, 256> makeUpperTable()
{
    std::array<unsigned char, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<unsigned char>(c - 'a' + 'A');
    for (auto [small, capital] : kAccentedPairs)
        t[small] = capital;
    t[0xF9] = 0xD9; // ù Ù
    t[0xFC] = 0xDC; // ü Ü
    return t;
}

constexpr std::array<unsigned char, 256> kUpper = makeUpperTable();

// The capitals in collation order; the small letters follow the same order
// through the upper-casing pairs above.
constexpr std::array<unsigned char, 43> kCapitalsInOrder { {
    'A',
    0xC1,
    0xC0,
    0xC4,
    'B',
    'C',
    0xC7,
    'D',
    'E',
    0xC9,
    0xC8,
    0xCB,
    'F',
    'G',
    'H',
    'I',
    0xCD,
    0xCC,
    0xCF,
    'J',
    'K',
    'L',
    'M',
    'N',
    0xD1,
    'O',
    0xD3,
    0xD2,
    0xD6,
    'P',
    'Q',
    'R',
    'S',
    'T',
    'U',
    0xDA,
    0xD9,
    0xDC,
    'V',
    'W',
    'X',
    'Y',
    'Z',
} };

struct CollationTables {
    std::array<unsigned char, 256> weight {};
    std::array<unsigned char, 256> byte {};
};

// Lays the bytes out in sort order: walking 0..255, the capitals block is put
// where 'A' stands and the small block where 'a' stands; the letters that
// moved into a block are skipped at their own place.
constexpr CollationTables makeCollation()
{
    std::array<unsigned char, 43> smallInOrder {};
    std::array<bool, 256> inBlock {};
    for (std::size_t i = 0; i < kCapitalsInOrder.size(); ++i) {
        const unsigned char capital = kCapitalsInOrder[i];
        unsigned char small = capital;
        for (int c = 0; c < 256; ++c)
            if (c != capital && kUpper[c] == capital)
                small = static_cast<unsigned char>(c);
        smallInOrder[i] = small;
        inBlock[capital] = true;
        inBlock[small] = true;
    }
    CollationTables t {};
    int next = 0;
    auto place = [&](unsigned char c) {
        t.weight[c] = static_cast<unsigned char>(next);
        t.byte[next] = c;
        ++next;
    };
    for (int c = 0; c < 256; ++c) {
        if (c == 'A') {
            for (unsigned char cap : kCapitalsInOrder)
                place(cap);
        } else if (c == 'a') {
            for (unsigned char sm : smallInOrder)
                place(sm);
        } else if (!inBlock[c]) {
            place(static_cast<unsigned char>(c));
        }
    }
    return t;
}

constexpr CollationTables kCollation = makeCollation();

} // namespace

unsigned char upperChar(unsigned char c) { return kUpper[c]; }

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        ch = static_cast<char>(kUpper[static_cast<unsigned char>(ch)]);
    return out;
}

void upperInPlace(char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(kUpper[static_cast<unsigned char>(text[i])]);
}

unsigned char collationWeight(unsigned char c) { return kCollation.weight[c]; }

const unsigned char* collationTable() { return kCollation.weight.data(); }

unsigned char collationByte(unsigned char weight) { return kCollation.byte[weight]; }

void toCollationWeights(const unsigned char* src, std::size_t n, unsigned char* dst)
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = kCollation.weight[src[i]];
}

void fromCollationWeights(const unsigned char* src, std::size_t n, unsigned char* dst)
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = kCollation.byte[src[i]];
}

int compareCollated(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int wa = kCollation.weight[static_cast<unsigned char>(a[i])];
        const int wb = kCollation.weight[static_cast<unsigned char>(b[i])];
        if (wa != wb)
            return wa - wb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace dbf
