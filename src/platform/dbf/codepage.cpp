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

} // namespace

unsigned char upperChar(unsigned char c) { return kUpper[c]; }

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        ch = static_cast<char>(kUpper[static_cast<unsigned char>(ch)]);
    return out;
}

} // namespace dbf
