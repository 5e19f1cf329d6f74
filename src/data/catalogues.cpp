#include "data/catalogues.h"

#include "data/legacy.h"
#include "data/schema.h"

#include <algorithm>
#include <cctype>

namespace data {

namespace {

constexpr CatalogueDef kCatalogues[] = {
    { "LI", "LICODIGO", "LITITULO", "LIPRESTAD", "LIFECHAPR", 1, 'L', 'L', "E", "LIMATERIA", "LIUBICACI", "LIEDITOR",
        "LICOLECC", "LIPROPIET", "LIPROVEED", "LIIDIOMA", u"Libros", u"libro", u"Libro", u"Libros de", u"Nº Libros",
        u"Ver libros", u"16_libros", u"Informes de libros", "LI", u"Informes de editores de libros",
        u"Informes de colecciones de libros", u"Informes de materias de libros", u"Informes de ubicaciones de libros",
        "LIBROS", u"Libros prestados: ", u"NoLiAbm-", 1, nullptr, u"Título", 175, { { u"Autor", "LIAUTOR", 115 } },
        u"Materia", u"Materia", u"Editorial", u"Editorial", u"Colección de libros", u"Nº Tomos", u"Nº Tomos" },
    { "MU", "MUCODIGO", "MUTITULO", "MUPRESTAD", "MUFCHPRES", 2, 'M', 'D', "ICD", "MUMATERIA", "MUUBICACI", "MUEDITOR",
        "MUCOLECC", "MUPROPIET", "MUPROVEED", "MUIDIOMA", u"Discos", u"disco", u"Disco", u"Discos de", u"Nº Discos",
        u"Ver discos", u"16_discos", u"Informes de discos", "DI", u"Informes de productoras de discos",
        u"Informes de colecciones de discos", u"Informes de géneros musicales", u"Informes de ubicaciones de discos",
        "DISCOS", u"Discos prestados: ", u"NoDiAbm-", 2, legacy::convertDiscRecord, u"Título", 175,
        { { u"Intérprete", "MUAUTOR", 115 } }, u"Género", u"Género musical", u"Productora", u"Productora musical",
        u"Colección de discos", u"Nº Discos", u"Nº Discos" },
    { "VI", "VINUMERO", "VITITULO", "VIPRESTAD", "VIFCHPRES", 3, 'V', 'V', "TRF", "VIMATERIA", "VIUBICACI", "VIPRODUCT",
        "VICOLECC", "VIPROPIET", "VIPROVEED", "VIIDIOMA", u"Videos", u"vídeo", u"Vídeo", u"Vídeos de", u"Nº Videos",
        u"Ver videos", u"16_videos", u"Informes de videos", "VI", u"Informes de productoras de videos",
        u"Informes de colecciones de videos", u"Informes de materias de videos", u"Informes de ubicaciones de videos",
        "VIDEOS", u"Videos prestados: ", u"NoViAbm-", 4, legacy::convertVideoRecord, u"Título", 175,
        { { u"Director", "VIDIRECTOR", 120 } }, u"Materia", u"Género cinematográfico", u"Productora",
        u"Productora cinematográfica", u"Colección de videos", u"Nº Cintas", u"Nº Videos" },
    { "SO", "SOCODIGO", "SOTITULO", "SOPRESTAD", "SOFECHA", 4, 'S', 'S', "", "SOMATERIA", "SOGUARDADO", "SOEDITOR", "",
        "SOPROPIET", "SOPROVEED", "SOIDIOMA", u"Software", u"software", u"Software", u"Software de", u"Nº Programas",
        u"Ver programas", u"16_software", u"Informes de software", "SO", u"Informes de compañías de software", nullptr,
        u"Informes de materias de software", u"Informes de ubicaciones de software", "SOFTWARE", u"Software prestado: ",
        // Software keeps its loan window's settings under the books' keys.
        u"NoLiAbm-", 3, legacy::convertSoftwareRecord, u"Nombre", 175, { { u"Nº Serie", "SONUMSER", 110 } }, u"Materia",
        nullptr, nullptr, u"Compañía de software", nullptr, nullptr, nullptr },
    { "IN", "INCODIGO", "INNOMBRE", "", "", 0, 'I', 0, "", "INMATERIA", "", "", "", "", "", "INIDIOMAC",
        u"Direcciones de Internet", u"dirección", u"Dirección", u"Direcciones de Internet de", u"Nº Direcciones",
        u"Ver direcciones", u"16_url", u"Informes de direcciones de internet", "IN", nullptr, nullptr,
        u"Informes de materias de internet", nullptr, "", nullptr, nullptr, 0, legacy::convertInternetRecord, u"Título",
        100, { { u"Dirección", "INDIRECC", 100 }, { u"Servicio", "INSERVIC", 90 } }, u"Materia", nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr },
};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool sameAlias(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

template <class Match> const CatalogueDef* find(Match match)
{
    const auto it = std::find_if(std::begin(kCatalogues), std::end(kCatalogues), match);
    return it == std::end(kCatalogues) ? nullptr : it;
}

} // namespace

const TableDef& CatalogueDef::table() const { return *tableByAlias(alias); }

std::string CatalogueDef::settingsName() const
{
    std::string name(alias);
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::span<const CatalogueDef> catalogues() { return kCatalogues; }

const CatalogueDef* catalogueByAlias(std::string_view alias)
{
    return find([alias](const CatalogueDef& c) { return sameAlias(c.alias, alias); });
}

const CatalogueDef* catalogueByKind(char kind)
{
    const char k = upper(kind);
    return find([k](const CatalogueDef& c) { return c.kind == k; });
}

const CatalogueDef* catalogueByHouseKind(char houseKind)
{
    const char k = upper(houseKind);
    return k == 0 ? nullptr : find([k](const CatalogueDef& c) { return c.houseKind == k; });
}

const CatalogueDef* catalogueByPersonKind(char personKind)
{
    const char k = upper(personKind);
    return k == 0 ? nullptr
                  : find([k](const CatalogueDef& c) { return c.personKinds.find(k) != std::string_view::npos; });
}

const CatalogueDef* catalogueByLoanType(int loanType)
{
    return loanType == 0 ? nullptr : find([loanType](const CatalogueDef& c) { return c.loanType == loanType; });
}

const char16_t* filedListReportCaption(std::string_view key)
{
    // The tables of the lists filed under a catalogue, by alias.
    struct List {
        std::string_view alias;
        const char16_t* CatalogueDef::*caption;
    };
    static constexpr List lists[] = {
        { "ED", &CatalogueDef::publishersReportCaption },
        { "CL", &CatalogueDef::collectionsReportCaption },
        { "MA", &CatalogueDef::subjectsReportCaption },
        { "UB", &CatalogueDef::locationsReportCaption },
    };
    for (const CatalogueDef& c : kCatalogues)
        for (const List& l : lists)
            if (c.*l.caption && key.size() == l.alias.size() + c.reportSuffix.size() && key.starts_with(l.alias)
                && key.ends_with(c.reportSuffix))
                return c.*l.caption;
    return nullptr;
}

} // namespace data
