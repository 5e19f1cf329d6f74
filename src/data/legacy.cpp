#include "data/legacy.h"

#include "data/catalogues.h"

#include "platform/dbf/xbase.h"

#include <array>
#include <cmath>

namespace data::legacy {

namespace {

// The medium texts of the old numbers 1 to 5.
constexpr std::array<std::string_view, 5> kMediumTexts = { "CD", "Casette", "MiniDisc", "Vinilo", "Otro" };

struct Rating {
    std::string_view longText; // Windows-1252
    std::string_view code;
};
constexpr std::array<Rating, 4> kRatings = { {
    { "Todos los p\xFA"
      "blicos",
        "TP" },
    { "Mayores de 7 a\xF1os", "+7" },
    { "Mayores de 13 a\xF1os", "+13" },
    { "Mayores de 18 a\xF1os", "+18" },
} };

constexpr std::string_view kSpanish = "Espa\xF1ol";
constexpr std::string_view kEnglish = "Ingl\xE9s";

std::string trimmed(std::string_view text) { return std::string(dbf::trimRight(text)); }

int whole(double n) { return static_cast<int>(std::lround(n)); }

dbf::Status putIfChanged(
    dbf::Table& t, std::string_view field, std::string_view before, std::string_view after, bool& changed)
{
    if (dbf::trimRight(before) == dbf::trimRight(after))
        return dbf::Status();
    changed = true;
    return t.putText(field, after);
}

dbf::Status putIfChanged(dbf::Table& t, std::string_view field, int before, int after, bool& changed)
{
    if (before == after)
        return dbf::Status();
    changed = true;
    return t.putNumber(field, after);
}

} // namespace

DiscMedium convertDiscMedium(DiscMedium medium)
{
    if (medium.number == 0)
        return medium;
    if (dbf::emptyText(medium.text) && medium.number >= 1 && medium.number <= 5)
        medium.text = std::string(kMediumTexts[static_cast<size_t>(medium.number - 1)]);
    medium.number = 0;
    return medium;
}

std::string convertRating(std::string_view rating)
{
    const std::string_view stored = dbf::trimRight(rating);
    for (const Rating& r : kRatings)
        if (stored == r.longText)
            return std::string(r.code);
    return std::string(rating);
}

int convertVideoSupport(int support) { return support == 0 ? 1 : support; }

Environments convertEnvironment(Environments e)
{
    if (e.legacy == 0)
        return e;
    switch (e.legacy) {
    case 1:
        e.current = 1;
        break;
    case 2:
    case 3:
    case 4:
        e.current = 2;
        break;
    case 5:
        e.current = 3;
        break;
    default:
        break;
    }
    e.legacy = 0;
    return e;
}

InternetLanguage convertLanguage(InternetLanguage language)
{
    if (language.number < 0 || language.number > 3)
        language.number = 3;
    if (language.number == 0)
        return language;
    std::string name;
    if (language.number == 1)
        name = kSpanish;
    else if (language.number == 2)
        name = kEnglish;
    else
        name = trimmed(language.other);
    if (!name.empty())
        language.language = name;
    language.number = 0;
    language.other.clear();
    return language;
}

namespace {

dbf::Result<bool> outcome(const dbf::Status& s, bool changed)
{
    if (!s.ok())
        return s;
    return changed;
}

} // namespace

dbf::Result<bool> convertDiscRecord(dbf::Table& t)
{
    bool changed = false;
    dbf::Status s;
    const DiscMedium before { whole(t.number("MUSOPORTE")), std::string(t.text("MUSOPTXT")) };
    if (before.number != 0) {
        const DiscMedium after = convertDiscMedium(before);
        s = putIfChanged(t, "MUSOPTXT", before.text, after.text, changed);
        if (s.ok())
            s = putIfChanged(t, "MUSOPORTE", before.number, after.number, changed);
    }
    return outcome(s, changed);
}

dbf::Result<bool> convertVideoRecord(dbf::Table& t)
{
    bool changed = false;
    const std::string rating(t.text("VICALIFIC"));
    dbf::Status s = putIfChanged(t, "VICALIFIC", rating, convertRating(rating), changed);
    const int support = whole(t.number("VISOPORTE"));
    if (s.ok())
        s = putIfChanged(t, "VISOPORTE", support, convertVideoSupport(support), changed);
    return outcome(s, changed);
}

dbf::Result<bool> convertSoftwareRecord(dbf::Table& t)
{
    bool changed = false;
    dbf::Status s;
    const Environments before { whole(t.number("SOENTORNO")), whole(t.number("SOENTORNO6")) };
    if (before.legacy != 0) {
        const Environments after = convertEnvironment(before);
        s = putIfChanged(t, "SOENTORNO6", before.current, after.current, changed);
        if (s.ok())
            s = putIfChanged(t, "SOENTORNO", before.legacy, after.legacy, changed);
    }
    return outcome(s, changed);
}

dbf::Result<bool> convertInternetRecord(dbf::Table& t)
{
    bool changed = false;
    dbf::Status s;
    const InternetLanguage before { whole(t.number("INIDIOMA")), std::string(t.text("INIDIOMAC")),
        std::string(t.text("INOTROID")) };
    if (before.number != 0) {
        const InternetLanguage after = convertLanguage(before);
        s = putIfChanged(t, "INIDIOMAC", before.language, after.language, changed);
        if (s.ok())
            s = putIfChanged(t, "INOTROID", before.other, after.other, changed);
        if (s.ok())
            s = putIfChanged(t, "INIDIOMA", before.number, after.number, changed);
    }
    return outcome(s, changed);
}

bool hasLegacyFields(std::string_view alias)
{
    const CatalogueDef* c = catalogueByAlias(alias);
    return c && c->convertLegacy;
}

dbf::Result<bool> convertRecord(dbf::Table& t, std::string_view alias)
{
    const CatalogueDef* c = catalogueByAlias(alias);
    if (!c || !c->convertLegacy)
        return false;
    return c->convertLegacy(t);
}

} // namespace data::legacy
