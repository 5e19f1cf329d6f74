// kgen: writes a complete data folder for benchmarks and trials.
//
//   kgen N FOLDER [SEED]
//
// N books, N/2 discs with their tracks and songs, N/4 videos, N/10 software
// titles and internet addresses, and the reference lists and address book
// they cite (see sampledata.h). Tables already in FOLDER are
// replaced. Prints what it wrote and the time it took; exits 1 on an error
// of the table engine, 2 on wrong usage.
#include "kgen/sampledata.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: kgen N FOLDER [SEED]\n";
        return 2;
    }
    char* end = nullptr;
    const unsigned long books = std::strtoul(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || books > 10'000'000) {
        std::cerr << "kgen: N must be a number of books up to 10000000\n";
        return 2;
    }
    std::uint64_t seed = 1;
    if (argc == 4) {
        seed = std::strtoull(argv[3], &end, 10);
        if (*end != '\0') {
            std::cerr << "kgen: SEED must be a number\n";
            return 2;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    auto made = kgen::writeSampleFolder(argv[2], static_cast<std::uint32_t>(books), seed);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!made.ok()) {
        std::cerr << "kgen: " << made.status().toString() << "\n";
        return 1;
    }
    std::cout << "books " << made->books << ", discs " << made->discs << ", tracks " << made->tracks << ", songs "
              << made->songs << ", videos " << made->videos << ", software " << made->software << ", internet "
              << made->internet << ", persons " << made->persons << ", address book " << made->contacts << ", loans "
              << made->loans << "\n"
              << "written in " << seconds << " s\n";
    return 0;
}
