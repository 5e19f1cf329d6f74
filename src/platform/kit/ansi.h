// The boundary between the tables' Windows-1252 bytes and the widgets'
// Unicode text. Tables, the settings file and the exchange files keep
// Windows-1252; everything on screen is QString. Convert exactly here.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kit {

// Decodes Windows-1252 bytes. The five bytes the code page leaves undefined
// (0x81 0x8D 0x8F 0x90 0x9D) map to the C1 controls of the same value, so a
// round trip never loses a byte.
QString fromAnsi(std::string_view bytes);

// Encodes text as Windows-1252. A character the code page cannot hold becomes
// '?'; `lossless`, when given, is set to false in that case.
std::string toAnsi(const QString& text, bool* lossless = nullptr);

} // namespace kit
