// Windows-1252 text as the tables store it. The engine never transcodes: it
// works on the bytes, and these helpers give the two byte-level rules every
// xBase engine of the Spanish code page agrees on: upper-casing and sorting.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dbf {

// Upper-cases one Windows-1252 byte. Only a-z and the accented small letters
// that the Spanish code page pairs with a capital (á à ä ç é è ë í ì ï ñ ó ò ö
// ú ù ü) change; every other byte, 'â' or 'ÿ' included, stays as it is.
unsigned char upperChar(unsigned char c);

// Upper-cases a whole text byte by byte with upperChar.
std::string upper(std::string_view text);

// Upper-cases n bytes in place.
void upperInPlace(char* text, std::size_t n);

// The Spanish collation of Windows-1252 text, the order in which the xBase
// engines of this code page sort character keys: all capitals first, in the
// order A Á À Ä B C Ç D E É È Ë F G H I Í Ì Ï J K L M N Ñ O Ó Ò Ö P Q R S T U Ú
// Ù Ü V W X Y Z, standing where 'A'..'Z' stand; then the bytes '[' to '`';
// then the small letters in the same order, where 'a'..'z' stand; every other
// byte keeps its own relative place. Each byte has a distinct weight, so the
// mapping can be undone and two texts compare equal only when their bytes do.

// The sort weight of one byte (0..255, a permutation of the bytes).
unsigned char collationWeight(unsigned char c);

// The 256 weights in byte order: collationTable()[c] == collationWeight(c).
// For code that maps whole keys in one loop.
const unsigned char* collationTable();

// The byte whose weight is the one given (the inverse of collationWeight).
unsigned char collationByte(unsigned char weight);

// Replaces n bytes by their weights, from src into dst (which may be src).
// Two weight strings compare with memcmp as the texts compare by collation.
void toCollationWeights(const unsigned char* src, std::size_t n, unsigned char* dst);

// Replaces n weights by the bytes they stand for (the inverse of the above).
void fromCollationWeights(const unsigned char* src, std::size_t n, unsigned char* dst);

// Compares two texts by the collation, byte by byte; when one is the
// beginning of the other, the shorter sorts first. Returns <0, 0 or >0.
// This is the comparison for the program's own sorting of lists.
int compareCollated(std::string_view a, std::string_view b);

// A strict weak order over texts for std::sort and ordered containers.
struct CollatedLess {
    bool operator()(std::string_view a, std::string_view b) const { return compareCollated(a, b) < 0; }
};

} // namespace dbf
