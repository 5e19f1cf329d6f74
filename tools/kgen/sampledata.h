// Sample data folders for benchmarks, tests and trying the program out: every
// table of the schema filled with made-up but plausible Spanish records (names
// with accents and ñ), in proportions that follow the number of books asked
// for, written through the program's own table creation and tag building.
//
// For N books: N/2 music discs with about ten tracks each and the songs they
// hold, N/4 videos, N/10 software titles and N/10 internet addresses, plus the
// persons, publishers, collections, subjects, locations, languages, disc media,
// categories and address-book entries those items cite, with their usage
// counters. About one item in twenty is lent (with its loan-book entry), one
// in ten has comments in its memo, and one in fifty is deleted.
//
// The same count and seed always give the same folder.
#pragma once

#include "platform/dbf/status.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kgen {

struct SampleSize {
    std::uint32_t books = 0;
    std::uint32_t discs = 0;
    std::uint32_t tracks = 0;
    std::uint32_t songs = 0;
    std::uint32_t videos = 0;
    std::uint32_t software = 0;
    std::uint32_t internet = 0;
    std::uint32_t persons = 0;
    std::uint32_t contacts = 0; // address-book entries
    std::uint32_t loans = 0; // loan-book entries
};

// Writes a complete data folder for `books` books into `folder` (created
// when missing; tables already there are replaced). `step`, when given, hears
// the name of each table as it is filled. Fails with the engine's error when
// a table cannot be written; the folder may then hold part of the data.
dbf::Result<SampleSize> writeSampleFolder(const std::filesystem::path& folder, std::uint32_t books,
    std::uint64_t seed = 1, const std::function<void(const std::string& table)>& step = {});

} // namespace kgen
