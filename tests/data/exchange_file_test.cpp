// The exchange file of internet addresses: the lines written, reading them
// back, hostile files, and appending what was read to the address table.
#include "data/exchangefile.h"
#include "data_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using exchange::Address;
using exchange::ReadResult;

Address sample(std::string name, std::string code)
{
    Address a;
    a.name = std::move(name);
    a.address = "www.example.org/" + code;
    a.service = "web";
    a.subject = "Informática";
    a.design = 4;
    a.content = 2;
    a.overall = 5;
    a.visited = dbf::makeDate(2024, 3, 9);
    a.email = "info@example.org";
    a.code = std::move(code);
    a.language = "Español";
    a.description = "Una dirección de prueba";
    return a;
}

std::string fileOf(const std::string& description, const std::vector<Address>& addresses)
{
    std::vector<std::string> lines { exchange::headerLine(description) };
    for (const Address& a : addresses)
        exchange::appendBlock(lines, a);
    return exchange::fileBytes(lines);
}

// The lines of a file's bytes up to its end-of-file byte (CR LF removed).
std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> out;
    const std::string body = bytes.substr(0, bytes.find('\x1A'));
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t end = body.find("\r\n", pos);
        out.push_back(body.substr(pos, end - pos));
        pos = end == std::string::npos ? body.size() : end + 2;
    }
    return out;
}

std::string padded(std::string s)
{
    s.resize(exchange::kLineWidth, ' ');
    return s;
}

TEST(ExchangeFileWrite, OneAddressWithoutDescriptionIsFifteenFixedLines)
{
    Address a = sample("Kestrova", "0000000007");
    a.description.clear();
    const std::string bytes = fileOf("Mis direcciones", { a });

    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\n\x1A");
    const std::vector<std::string> lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 15u);
    for (const std::string& l : lines)
        EXPECT_EQ(l.size(), exchange::kLineWidth) << l;
    EXPECT_EQ(lines[0], padded("0Mis direcciones"));
    EXPECT_EQ(lines[1], padded("1Kestrova"));
    EXPECT_EQ(lines[2], padded("2www.example.org/0000000007"));
    EXPECT_EQ(lines[3], padded("30"));
    EXPECT_EQ(lines[7], padded("74"));
    EXPECT_EQ(lines[8], padded("82"));
    EXPECT_EQ(lines[9], padded("95"));
    EXPECT_EQ(lines[10], padded("A09-03-2024"));
    EXPECT_EQ(lines[12], padded("D0000000007"));
    EXPECT_EQ(lines[14], padded("C"));
    // The empty date keeps its separators.
    a.visited = {};
    EXPECT_EQ(linesOf(fileOf("", { a }))[10], padded("A  -  -    "));
}

TEST(ExchangeFileWrite, LongDescriptionIsCutIntoPiecesAndReadBackWhole)
{
    Address a = sample("Largo", "1");
    a.description.clear();
    for (int i = 0; i < 160; ++i)
        a.description += static_cast<char>('a' + i % 26);
    const std::string bytes = fileOf("", { a });
    const std::vector<std::string> lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[14], padded("C" + a.description.substr(0, 75)));
    EXPECT_EQ(lines[15], padded("C" + a.description.substr(75, 75)));
    EXPECT_EQ(lines[16], padded("C" + a.description.substr(150)));

    const ReadResult r = exchange::readFile(bytes);
    ASSERT_EQ(r.outcome, ReadResult::Ok);
    ASSERT_EQ(r.addresses.size(), 1u);
    EXPECT_EQ(r.addresses[0], a);
}

TEST(ExchangeFileWrite, LineBreaksAndControlBytesInFieldsAreWrittenAsBlanks)
{
    Address a = sample("Dos\r\nlíneas\x1A", "C\n1");
    a.description = "uno\r\ndos\rtres\ncuatro\x1A"
                    "cinco\tseis";
    a.email = "a@b.c\x07";
    const std::string bytes = fileOf("desc\r\nripción\x1A", { a });

    const std::vector<std::string> lines = linesOf(bytes);
    ASSERT_EQ(lines.size(), 15u);
    for (const std::string& l : lines) {
        EXPECT_EQ(l.size(), exchange::kLineWidth);
        for (char c : l)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << l;
    }
    const ReadResult r = exchange::readFile(bytes);
    ASSERT_EQ(r.outcome, ReadResult::Ok);
    EXPECT_EQ(r.description, "desc ripción");
    ASSERT_EQ(r.addresses.size(), 1u);
    EXPECT_EQ(r.addresses[0].name, "Dos líneas");
    EXPECT_EQ(r.addresses[0].code, "C 1");
    EXPECT_EQ(r.addresses[0].email, "a@b.c");
    EXPECT_EQ(r.addresses[0].description, "uno dos tres cuatro cinco seis");
}

TEST(ExchangeFileRead, RoundTripOfSeveralAddresses)
{
    std::vector<Address> in { sample("Primera", "0000000001"), sample("Segunda", ""), sample("Tercera", "X-3") };
    in[1].visited = {};
    in[1].design = in[1].content = in[1].overall = 0;
    in[1].description.clear();
    in[2].languageNumber = 3;
    in[2].otherLanguage = "Euskera";
    in[2].language.clear();
    const ReadResult r = exchange::readFile(fileOf("Lista de prueba", in));
    ASSERT_EQ(r.outcome, ReadResult::Ok);
    EXPECT_EQ(r.description, "Lista de prueba");
    EXPECT_EQ(r.addresses, in);
    EXPECT_EQ(r.broken, 0u);
    EXPECT_EQ(r.empty, 0u);
}

// One hostile file: what is read from it.
struct HostileCase {
    const char* name;
    std::string bytes;
    ReadResult::Outcome outcome;
    std::vector<std::string> names; // the addresses read, by name
    std::size_t broken = 0;
    std::size_t empty = 0;
};

std::string block(const std::string& name, const std::string& code, const std::string& end = "\r\n")
{
    std::vector<std::string> lines;
    exchange::appendBlock(lines, sample(name, code));
    std::string out;
    for (const std::string& l : lines)
        out += l + end;
    return out;
}

const std::string kHeader = padded("0Prueba") + "\r\n";

std::vector<HostileCase> hostileCases()
{
    std::vector<HostileCase> cases;
    cases.push_back({ "empty", "", ReadResult::Empty, {} });
    cases.push_back({ "only end of file", "\x1A\r\n0x", ReadResult::Empty, {} });
    std::string binary;
    for (int i = 0; i < 600; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256);
    cases.push_back({ "binary", binary, ReadResult::NotExchangeFile, {} });
    cases.push_back({ "binary after a header byte", std::string("0\0\1\2\r\n", 6) + block("A", "1"),
        ReadResult::NotExchangeFile, {} });
    cases.push_back(
        { "header too long", "0" + std::string(100, 'x') + "\r\n" + block("A", "1"), ReadResult::NotExchangeFile, {} });
    std::string crOnly = kHeader + block("A", "1");
    for (char& c : crOnly)
        if (c == '\n')
            c = '\r';
    crOnly.erase(
        std::unique(crOnly.begin(), crOnly.end(), [](char a, char b) { return a == '\r' && b == '\r'; }), crOnly.end());
    cases.push_back({ "CR only", crOnly, ReadResult::NotExchangeFile, {} });
    cases.push_back({ "LF only", padded("0Prueba") + "\n" + block("A", "1", "\n") + block("B", "2", "\n") + "\x1A",
        ReadResult::Ok, { "A", "B" } });
    cases.push_back({ "no end-of-file byte", kHeader + block("A", "1"), ReadResult::Ok, { "A" } });
    cases.push_back({ "blank lines between blocks",
        kHeader + "\r\n   \r\n" + block("A", "1") + "\r\n" + block("B", "2"), ReadResult::Ok, { "A", "B" } });
    cases.push_back({ "bytes after the end-of-file byte", kHeader + block("A", "1") + "\x1A" + block("B", "2"),
        ReadResult::Ok, { "A" } });
    {
        // A 0x1A inside the second block ends the file: its rest is cut.
        const std::string second = block("B", "2");
        cases.push_back({ "embedded end-of-file byte",
            kHeader + block("A", "1") + second.substr(0, 200) + "\x1A" + second, ReadResult::Ok, { "A" }, 1 });
    }
    {
        const std::string whole = kHeader + block("A", "1") + block("B", "2");
        cases.push_back(
            { "truncated inside a block", whole.substr(0, whole.size() - 400), ReadResult::Ok, { "A" }, 1 });
        cases.push_back(
            { "truncated inside the last line", whole.substr(0, whole.size() - 10), ReadResult::Ok, { "A" }, 1 });
    }
    {
        std::string longLine = block("B", "2");
        longLine.insert(longLine.find("\r\n"), std::string(40, 'z'));
        cases.push_back(
            { "long line", kHeader + block("A", "1") + longLine + block("C", "3"), ReadResult::Ok, { "A", "C" }, 1 });
    }
    {
        std::string control = block("B", "2");
        control[5] = '\0';
        cases.push_back({ "control byte in a line", kHeader + control + block("C", "3"), ReadResult::Ok, { "C" }, 1 });
    }
    {
        // A block whose 'C' lines were lost runs into the next one.
        std::string first = block("B", "2");
        first = first.substr(0, first.find("\r\nC") + 2);
        cases.push_back({ "two blocks run together", kHeader + first + block("C", "3") + block("D", "4"),
            ReadResult::Ok, { "D" }, 1 });
    }
    cases.push_back({ "block of blank values",
        kHeader + padded("1") + "\r\n" + padded("2") + "\r\n" + padded("C") + "\r\n" + block("A", "1"), ReadResult::Ok,
        { "A" }, 0, 1 });
    cases.push_back({ "description lines alone", kHeader + padded("Chola") + "\r\n" + block("A", "1"), ReadResult::Ok,
        { "A" }, 0, 1 });
    return cases;
}

TEST(ExchangeFileRead, HostileFiles)
{
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        const ReadResult r = exchange::readFile(c.bytes);
        EXPECT_EQ(r.outcome, c.outcome);
        std::vector<std::string> names;
        for (const Address& a : r.addresses)
            names.push_back(a.name);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(r.broken, c.broken);
        EXPECT_EQ(r.empty, c.empty);
        if (c.outcome == ReadResult::Ok) {
            for (const Address& a : r.addresses)
                EXPECT_EQ(a, sample(a.name, a.code)) << "a block read is read whole";
        }
    }
}

TEST(ExchangeFileRead, TheFirstLineIsTheDescriptionWhateverItsTag)
{
    struct Case {
        const char* name;
        std::string first;
        std::string description;
    };
    const Case cases[] = {
        { "tag 0", padded("0Mis direcciones"), "Mis direcciones" },
        { "a field's tag", padded("1Mis direcciones"), "Mis direcciones" },
        { "a description tag", padded("CMis direcciones"), "Mis direcciones" },
        { "an unknown tag", padded("#Mis direcciones"), "Mis direcciones" },
        { "a blank tag", padded(" Mis direcciones"), "Mis direcciones" },
        { "a short line", "XLista", "Lista" },
        { "an empty line", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = exchange::readFile(c.first + "\r\n" + block("A", "1") + block("B", "2") + "\x1A");
        ASSERT_EQ(r.outcome, ReadResult::Ok);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.addresses, (std::vector<Address> { sample("A", "1"), sample("B", "2") }));
        EXPECT_EQ(r.broken, 0u);
    }
    // A file that begins with a block gives up that block's first line as
    // its description; the rest of the block is read as the lines say.
    const ReadResult r = exchange::readFile(block("A", "1") + block("B", "2") + "\x1A");
    ASSERT_EQ(r.outcome, ReadResult::Ok);
    EXPECT_EQ(r.description, "A");
    ASSERT_EQ(r.addresses.size(), 2u);
    EXPECT_EQ(r.addresses[0], sample("", "1"));
    EXPECT_EQ(r.addresses[1], sample("B", "2"));
}

TEST(ExchangeFileRead, ValuesOutOfRangeAreKeptWithinTheirFields)
{
    struct Case {
        const char* line;
        std::function<void(const Address&)> check;
    };
    const std::vector<Case> cases {
        { "79", [](const Address& a) { EXPECT_EQ(a.design, 5); } },
        { "8-3", [](const Address& a) { EXPECT_EQ(a.content, 0); } },
        { "9123456789012345", [](const Address& a) { EXPECT_EQ(a.overall, 5); } },
        { "9x", [](const Address& a) { EXPECT_EQ(a.overall, 0); } },
        { "9 3", [](const Address& a) { EXPECT_EQ(a.overall, 3); } },
        { "37", [](const Address& a) { EXPECT_EQ(a.languageNumber, 3); } },
        { "3-1", [](const Address& a) { EXPECT_EQ(a.languageNumber, 3); } },
        { "32", [](const Address& a) { EXPECT_EQ(a.languageNumber, 2); } },
        { "A31-02-2024", [](const Address& a) { EXPECT_TRUE(a.visited.empty()); } },
        { "Aayer", [](const Address& a) { EXPECT_TRUE(a.visited.empty()); } },
        { "A29-02-2024", [](const Address& a) { EXPECT_EQ(a.visited, dbf::makeDate(2024, 2, 29)); } },
        { "1", [](const Address& a) { EXPECT_EQ(a.name, ""); } },
        { "D12345678901234", [](const Address& a) { EXPECT_EQ(a.code, "1234567890"); } },
        { "5archivos", [](const Address& a) { EXPECT_EQ(a.service, "archiv"); } },
        { "E", [](const Address& a) { EXPECT_EQ(a.language, ""); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The line replaces the one of its tag in a sound block.
        std::vector<std::string> lines { exchange::headerLine("x") };
        exchange::appendBlock(lines, sample("Nombre", "1"));
        for (std::string& l : lines)
            if (l[0] == c.line[0] && l[0] != '0')
                l = padded(c.line);
        const ReadResult r = exchange::readFile(exchange::fileBytes(lines));
        ASSERT_EQ(r.addresses.size(), 1u);
        c.check(r.addresses[0]);
    }
    // An older file's block without the 'E' line reads its language numbers.
    std::vector<std::string> lines { exchange::headerLine("x") };
    Address old = sample("Antigua", "1");
    old.language.clear();
    old.languageNumber = 3;
    old.otherLanguage = "Gallego";
    exchange::appendBlock(lines, old);
    std::erase_if(lines, [](const std::string& l) { return l[0] == 'E'; });
    const ReadResult r = exchange::readFile(exchange::fileBytes(lines));
    ASSERT_EQ(r.addresses.size(), 1u);
    EXPECT_EQ(r.addresses[0], old);
}

class ExchangeTable : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<dbf::Table> internet;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(datatest::makeDataFolder(dir.path()));
        auto t = dbf::Table::open(dir / "internet.dbf");
        ASSERT_TRUE(t.ok()) << t.status().toString();
        internet = std::move(*t);
        internet->setDeletedHidden(true);
        ASSERT_TRUE(data::selectOrder(*internet, "TITULO").ok());
    }

    std::vector<datatest::Row> rows()
    {
        EXPECT_TRUE(internet->close().ok());
        internet.reset();
        return datatest::readTable(dir / "internet.dbf");
    }
};

TEST_F(ExchangeTable, CodesCollideOnlyWhenWhole)
{
    struct Step {
        std::string code;
        std::string stored;
    };
    // Each address is appended in turn; what earlier ones stored counts.
    const std::vector<Step> steps {
        { "123", "123" },
        { "12", "12" }, // a prefix of a code in the table
        { "1234", "1234" }, // a code that extends one in the table
        { "123", "" }, // exact duplicate
        { "abc", "abc" },
        { "ABC", "" }, // the same code in other case
        { "ABC D", "ABC D" },
        { "", "" },
    };
    for (const Step& s : steps)
        ASSERT_TRUE(exchange::appendAddress(*internet, sample("N" + s.code, s.code)).ok()) << s.code;
    EXPECT_EQ(internet->orderName(), "TITULO") << "the order is left as found";
    const std::vector<datatest::Row> stored = rows();
    ASSERT_EQ(stored.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(stored[i].at("INCODIGO"), steps[i].stored) << i;

    // The same addresses in batches: those of the open batch count too,
    // before the table's orders hold them. Filled up after step 2, the first
    // batch is committed after step 3: then steps 1 and 4 fall in two.
    auto t = dbf::Table::open(dir / "internet.dbf");
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->zap().ok());
    const std::size_t fill = exchange::AddressBatches::kBatchAddresses - 3;
    for (bool split : { false, true }) {
        SCOPED_TRACE(split ? "across batches" : "in one batch");
        exchange::AddressBatches batches(**t);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            ASSERT_TRUE(batches.append(sample("N" + steps[i].code, steps[i].code)).ok());
            for (std::size_t k = 0; split && i == 1 && k < fill; ++k)
                ASSERT_TRUE(batches.append(sample("Relleno", "")).ok());
        }
        if (split) {
            EXPECT_GE(batches.stored(), fill + 3) << "a full batch is committed at once";
        }
        ASSERT_TRUE(batches.commit().ok());
        EXPECT_EQ(batches.stored(), steps.size() + (split ? fill : 0));
        EXPECT_EQ(batches.pending(), 0u);
        std::vector<std::string> codes;
        for (std::uint32_t r = 1; r <= (*t)->lastRec(); ++r) {
            ASSERT_TRUE((*t)->goTo(r).ok());
            if ((*t)->text("INNOMBRE").substr(0, 7) != "Relleno")
                codes.emplace_back((*t)->text("INCODIGO").substr(0, 10));
        }
        ASSERT_EQ(codes.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::string expected = steps[i].stored;
            expected.resize(10, ' ');
            EXPECT_EQ(codes[i], expected) << i;
        }
        ASSERT_TRUE((*t)->zap().ok());
    }
}

// A write that fails in the middle of a batch gives the batch up: the table
// keeps the batches committed before it, each address whole, and says how
// many.
TEST_F(ExchangeTable, AFailedWriteKeepsTheCommittedBatchesWhole)
{
    const std::size_t first = exchange::AddressBatches::kBatchAddresses;
    std::vector<Address> list;
    for (std::size_t i = 0; i < first + 300; ++i) {
        list.push_back(sample("Dirección " + std::to_string(i), "C" + std::to_string(i)));
        list.back().description = std::string(60 + i % 200, static_cast<char>('a' + i % 26));
    }
    {
        exchange::AddressBatches batches(*internet);
        for (std::size_t i = 0; i < first; ++i)
            ASSERT_TRUE(batches.append(list[i]).ok());
        ASSERT_TRUE(batches.commit().ok());
        ASSERT_EQ(batches.stored(), first);
        // The disk refuses every write from here on.
        dbf::TEST_PowerCut::start(dir.path(), 1);
        dbf::Status s;
        for (std::size_t i = first; s.ok() && i < list.size(); ++i)
            s = batches.append(list[i]);
        if (s.ok())
            s = batches.commit();
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.code(), dbf::Status::Code::ioError) << s.toString();
        EXPECT_EQ(batches.stored(), first);
        EXPECT_EQ(batches.pending(), 0u);
        EXPECT_EQ(internet->lastRec(), first);
        (void)internet->close();
        dbf::TEST_PowerCut::stop();
    }
    internet.reset();
    auto t = dbf::Table::open(dir / "internet.dbf", dbf::OpenOptions { dbf::Access::readWrite, true, true });
    ASSERT_TRUE(t.ok()) << t.status().toString();
    EXPECT_EQ((*t)->damage(), "");
    ASSERT_EQ((*t)->lastRec(), first);
    for (std::uint32_t r = 1; r <= first; ++r) {
        ASSERT_TRUE((*t)->goTo(r).ok());
        auto back = exchange::addressFromRecord(**t);
        ASSERT_TRUE(back.ok()) << r << " " << back.status().toString();
        ASSERT_EQ(*back, list[r - 1]) << r;
    }
}

TEST_F(ExchangeTable, AppendedAddressHoldsEveryField)
{
    Address a = sample("Completa", "77");
    a.description = std::string(300, 'd');
    a.languageNumber = 3;
    a.otherLanguage = "Catalán";
    ASSERT_TRUE(exchange::appendAddress(*internet, a).ok());
    auto back = exchange::addressFromRecord(*internet);
    ASSERT_TRUE(back.ok()) << back.status().toString();
    EXPECT_EQ(*back, a);
    // Out-of-range numbers given directly never reach their one-digit fields.
    Address wild = sample("Fuera", "78");
    wild.design = 12;
    wild.content = -4;
    wild.languageNumber = 40;
    ASSERT_TRUE(exchange::appendAddress(*internet, wild).ok());
    const std::vector<datatest::Row> stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].at("INDISENO"), "5");
    EXPECT_EQ(stored[1].at("INCONTENI"), "0");
    EXPECT_EQ(stored[1].at("INIDIOMA"), "3");
    EXPECT_EQ(stored[0].at("INFCHVIS"), "20240309");
    EXPECT_EQ(stored[0].at("INDESCRI"), std::string(300, 'd'));
}

} // namespace
