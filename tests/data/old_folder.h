// The folder of older tables that the rebuild's crash and power-cut tests
// start from: three books (the second deleted, the third with a memo of 300
// characters) in a books table without its picture field, and two writers in
// a persons table of two fields; and the rows read back from a folder.
#pragma once

#include "data_support.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace datatest {

struct Book {
    std::string title;
    std::string memo;
    bool operator==(const Book&) const = default;
};

inline void PrintTo(const Book& b, std::ostream* os) { *os << "{" << b.title << ", " << b.memo.size() << "}"; }

inline void writeOldFolder(const std::filesystem::path& folder)
{
    std::vector<dbf::FieldSpec> books;
    for (const dbf::FieldSpec& f : data::fieldSpecs(*data::tableByName("libros")))
        if (f.name != "LIIMAGEN")
            books.push_back(f);
    writeTable(folder / "libros.dbf", books,
        { { { "LITITULO", "Primero" }, { "LIOBSERV", "memo uno" } },
            { { "LITITULO", "Borrado" }, { "LIOBSERV", "memo borrado" } },
            { { "LITITULO", "Tercero" }, { "LIOBSERV", std::string(300, 'm') } } },
        { 1 });
    writeTable(folder / "autores.dbf", { field("AUCATEGOR", 'C', 1), field("AUNOMBRE", 'C', 60) },
        { { { "AUCATEGOR", "E" }, { "AUNOMBRE", "Rosalía" } }, { { "AUNOMBRE", "Bécquer" } } });
}

inline std::vector<Book> books(const std::filesystem::path& folder)
{
    std::vector<Book> out;
    for (const Row& r : readTable(folder / "libros.dbf"))
        out.push_back({ r.at("LITITULO"), r.at("LIOBSERV") });
    return out;
}

inline std::vector<std::string> authors(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    for (const Row& r : readTable(folder / "autores.dbf"))
        out.push_back(r.at("AUNOMBRE"));
    return out;
}

} // namespace datatest
