// Fuzz target: an input is a key expression, a FOR expression and the bytes
// of a record, separated by the first two line feeds (missing parts are
// empty). Each expression is parsed against a table of every field type and,
// when it parses, evaluated over a few fixed records and the fuzzed one.
// Nothing may crash, read or write out of bounds or leak, and the evaluation
// keeps its promises: a text result is exactly width() bytes, the key writer
// gives the bytes the tree gives, fields() lists valid fields once each in
// ascending order, and a condition that requiresNotDeleted() never holds for
// a deleted record.
#include "fuzz_common.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/expr.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace dbf;

namespace {

struct FieldDef {
    const char* name;
    char type;
    int width;
    int decimals;
};

// The fields of the table the expressions read (the shape of the program's
// catalogue tables: text, numbers with and without decimals, a date, a
// logical and a memo).
constexpr FieldDef kFields[] = {
    { "TITULO", 'C', 12, 0 },
    { "TIPO", 'C', 1, 0 },
    { "ANO", 'N', 4, 0 },
    { "PRECIO", 'N', 9, 2 },
    { "PESO", 'F', 20, 5 },
    { "FECHA", 'D', 8, 0 },
    { "PRESTADO", 'L', 1, 0 },
    { "NOTAS", 'M', 10, 0 },
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// A record image: the deletion flag, then the fields' bytes one after
// another, each exactly its width.
class Record final : public RecordAccess {
public:
    explicit Record(std::string_view image)
    {
        int length = 1;
        for (const FieldDef& f : kFields) {
            offsets_.push_back(length);
            length += f.width;
        }
        image_.assign(image.substr(0, static_cast<size_t>(length)));
        image_.resize(static_cast<size_t>(length), ' ');
    }
    int fieldCount() const override { return kFieldCount; }
    FieldInfo fieldInfo(int i) const override
    {
        const FieldDef& f = kFields[i];
        return { f.name, f.type, f.width, f.decimals };
    }
    std::string_view fieldBytes(int i) const override
    {
        return std::string_view(image_).substr(
            static_cast<size_t>(offsets_[static_cast<size_t>(i)]), static_cast<size_t>(kFields[i].width));
    }
    bool isDeleted() const override { return !image_.empty() && image_[0] == '*'; }

private:
    std::string image_;
    std::vector<int> offsets_;
};

std::vector<Record> records(std::string_view fuzzed)
{
    return {
        Record(" Añoranza    L1999  1234.56   -0.00001000000020260115T         7"),
        Record("*zapato      M   0    -2.50 99999999999.9999919991231F          "),
        Record("                                                                "),
        Record(fuzzed),
    };
}

void exercise(std::string_view text, const std::vector<Record>& rows)
{
    auto parsed = Expression::parse(text, rows[0]);
    if (!parsed.ok())
        return;
    const Expression& e = parsed.value();

    const std::vector<int> fields = e.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        fuzzing::require(fields[i] >= 0 && fields[i] < kFieldCount);
        fuzzing::require(i == 0 || fields[i - 1] < fields[i]);
    }

    switch (e.type()) {
    case ValueType::character:
    case ValueType::date: {
        const auto width = static_cast<size_t>(e.width());
        fuzzing::require(e.type() != ValueType::date || width == 8);
        const KeyWriter plain(e, nullptr);
        const KeyWriter collated(e, collationTable());
        fuzzing::require(plain.width() == e.width() && collated.width() == e.width());
        for (const Record& r : rows) {
            // Heap buffers of the exact width, so that a byte written past
            // it is caught.
            std::vector<char> chars(width);
            e.evalChars(r, chars.data());
            fuzzing::require(e.evalString(r) == std::string(chars.begin(), chars.end()));
            std::vector<unsigned char> key(width);
            plain.write(r, key.data());
            fuzzing::require(width == 0 || std::memcmp(key.data(), chars.data(), width) == 0);
            std::vector<unsigned char> weights(width);
            collated.write(r, weights.data());
            toCollationWeights(reinterpret_cast<const unsigned char*>(chars.data()), width, key.data());
            fuzzing::require(weights == key);
        }
        break;
    }
    case ValueType::numeric:
        for (const Record& r : rows)
            (void)e.evalNumber(r);
        break;
    case ValueType::logical:
        for (const Record& r : rows) {
            const bool holds = e.evalLogical(r);
            fuzzing::require(!(holds && r.isDeleted() && e.requiresNotDeleted()));
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\n');
    const std::string_view key = input.substr(0, first);
    std::string_view condition;
    std::string_view record;
    if (first != std::string_view::npos) {
        const std::string_view rest = input.substr(first + 1);
        const size_t second = rest.find('\n');
        condition = rest.substr(0, second);
        if (second != std::string_view::npos)
            record = rest.substr(second + 1);
    }
    const std::vector<Record> rows = records(record);
    exercise(key, rows);
    exercise(condition, rows);
    return 0;
}
