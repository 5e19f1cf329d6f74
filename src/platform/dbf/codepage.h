// Windows-1252 text as the tables store it. The engine never transcodes: it
// works on the bytes, and these helpers give the two byte-level rules every
// xBase engine of the Spanish code page agrees on: upper-casing and sorting.
#pragma once

#include <string>
#include <string_view>

namespace dbf {

// Upper-cases one Windows-1252 byte. Only a-z and the accented small letters
// that the Spanish code page pairs with a capital (á à ä ç é è ë í ì ï ñ ó ò ö
// ú ù ü) change; every other byte, 'â' or 'ÿ' included, stays as it is.
unsigned char upperChar(unsigned char c);

// Upper-cases a whole text byte by byte with upperChar.
std::string upper(std::string_view text);

} // namespace dbf
