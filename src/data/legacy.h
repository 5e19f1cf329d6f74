// The fields an older version of the program kept and the present one keeps
// in another form: a disc's medium number, a video's long rating texts and
// missing support, a program's old environment number, an address's language
// number with its "other language" text. The integrity pass turns each into
// its present form; once turned, a record reads as already converted, so
// converting twice changes nothing.
//
// Texts are what the tables store: Windows-1252 bytes, blank-padded or not
// (trailing blanks are ignored on reading).
//
// Thread-safe (no state).
#pragma once

#include "data/tags.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <string>
#include <string_view>

namespace data::legacy {

// A disc's medium: the old number `MUSOPORTE` and the present text
// `MUSOPTXT`. A number 1 to 5 gives its text to a disc that has none; the
// number always ends 0, and a text the user gave is kept.
struct DiscMedium {
    int number = 0;
    std::string text;
    bool operator==(const DiscMedium&) const = default;
};
DiscMedium convertDiscMedium(DiscMedium medium);

// A video's rating `VICALIFIC`: one of the four long texts of older versions
// becomes its short code; any other value comes back as it is.
std::string convertRating(std::string_view rating);
// A video's support `VISOPORTE`: 0 (none chosen) becomes 1.
int convertVideoSupport(int support);

// A program's environment: the old number (`SOENTORNO`) gives the present one
// (`SOENTORNO6`): 1 DOS; 2, 3, 4 Windows; 5 Linux; any other number leaves
// the present one as it is. The old number always ends 0.
Environments convertEnvironment(Environments e);

// An address's language: the old number `INIDIOMA` (1 Spanish, 2 English,
// 3 the text of `INOTROID`) and the present name `INIDIOMAC`. A number
// outside 0..3 counts as 3. The number ends 0 and the old text empty; a name
// already there is kept when the old number gives no name (3 with an empty
// old text), so nothing the user wrote is blanked.
struct InternetLanguage {
    int number = 0;
    std::string language;
    std::string other;
    bool operator==(const InternetLanguage&) const = default;
};
InternetLanguage convertLanguage(InternetLanguage language);

// Convert the legacy fields of the current record of `t`, a table of the
// discs, videos, software or internet addresses: each writes the fields
// that change (not committed) and says whether any did. The catalogues'
// declaration (catalogues.h) names each catalogue's own.
dbf::Result<bool> convertDiscRecord(dbf::Table& t);
dbf::Result<bool> convertVideoRecord(dbf::Table& t);
dbf::Result<bool> convertSoftwareRecord(dbf::Table& t);
dbf::Result<bool> convertInternetRecord(dbf::Table& t);

// Converts the legacy fields of the current record of `t`, a table open
// under `alias`, as its catalogue does (a table with none changes nothing).
dbf::Result<bool> convertRecord(dbf::Table& t, std::string_view alias);

// Whether the table open under `alias` has legacy fields to convert.
bool hasLegacyFields(std::string_view alias);

} // namespace data::legacy
