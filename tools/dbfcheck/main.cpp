// dbfcheck: prints and checks the program's tables from the command line.
// The sub-commands live in a table: the first argument picks one by its flag,
// and the entry with an empty flag (if any) takes arguments that start with
// no flag at all.
#include "commands.h"

#include <iostream>
#include <string_view>

namespace {

struct Command {
    std::string_view flag; // "--dump"; empty: the command for a bare argument
    std::string_view usage; // the arguments after the flag
    int (*run)(const dbfcheck::Args& args, std::ostream& out, std::ostream& err);
};

constexpr Command kCommands[] = {
    { "--dump", "FILE", &dbfcheck::dump },
    { "--order", "FILE TAG", &dbfcheck::printOrder },
    { "", "FOLDER", &dbfcheck::checkFolder },
};

int usage(std::ostream& err)
{
    err << "usage:\n";
    for (const Command& c : kCommands)
        err << "  dbfcheck " << c.flag << (c.flag.empty() ? "" : " ") << c.usage << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(std::cerr);
    const std::string_view first = argv[1];
    const bool flagged = first.size() > 2 && first.substr(0, 2) == "--";
    for (const Command& c : kCommands) {
        if (flagged ? c.flag == first : c.flag.empty()) {
            dbfcheck::Args args(argv + (flagged ? 2 : 1), argv + argc);
            return c.run(args, std::cout, std::cerr);
        }
    }
    return usage(std::cerr);
}
