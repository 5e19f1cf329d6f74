// Field values in record images.
#include "platform/dbf/record.h"

#include "platform/dbf/numtext.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <cstring>

namespace dbf {

double readNumber(const Field& f, const char* record) { return val(fieldBytes(f, record)); }

Date readDate(const Field& f, const char* record) { return dateFromDtos(fieldBytes(f, record)); }

bool readLogical(const Field& f, const char* record)
{
    const char c = record[f.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

Result<std::uint32_t> readMemoBlock(const Field& f, const char* record)
{
    const auto* p = reinterpret_cast<const unsigned char*>(record + f.offset);
    if (f.binaryMemo) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
            | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::uint64_t block = 0;
    int i = 0;
    const int w = f.width;
    while (i < w && (p[i] == ' ' || p[i] == 0))
        ++i;
    while (i < w && p[i] >= '0' && p[i] <= '9') {
        block = block * 10 + (p[i] - '0');
        if (block > 0xFFFFFFFFull)
            return Status::corruption("memo pointer of " + f.name + " out of range");
        ++i;
    }
    while (i < w && (p[i] == ' ' || p[i] == 0))
        ++i;
    if (i != w)
        return Status::corruption("memo pointer of " + f.name + " is not a number");
    return static_cast<std::uint32_t>(block);
}

void writeText(const Field& f, char* record, std::string_view text)
{
    const size_t w = static_cast<size_t>(f.width);
    const size_t n = std::min(w, text.size());
    if (n > 0)
        std::memcpy(record + f.offset, text.data(), n);
    std::memset(record + f.offset + n, ' ', w - n);
}

Status writeNumber(const Field& f, char* record, double value)
{
    if (!putNumberText(value, f.width, f.decimals, record + f.offset))
        return Status::invalidArgument("number " + fixedText(value, std::max(f.decimals, 0)).value_or("(not finite)")
            + " does not fit field " + f.name + " (" + std::to_string(f.width) + "," + std::to_string(f.decimals)
            + ")");
    return {};
}

void writeDate(const Field& f, char* record, const Date& date)
{
    writeText(f, record, date.valid() ? dtos(date) : std::string(8, ' '));
}

void writeLogical(const Field& f, char* record, bool value) { record[f.offset] = value ? 'T' : 'F'; }

void writeMemoBlock(const Field& f, char* record, std::uint32_t block)
{
    char* p = record + f.offset;
    if (f.binaryMemo) {
        p[0] = static_cast<char>(block & 0xFF);
        p[1] = static_cast<char>(block >> 8 & 0xFF);
        p[2] = static_cast<char>(block >> 16 & 0xFF);
        p[3] = static_cast<char>(block >> 24 & 0xFF);
        return;
    }
    if (block == 0) {
        std::memset(p, ' ', static_cast<size_t>(f.width));
        return;
    }
    const std::string digits = std::to_string(block);
    const size_t w = static_cast<size_t>(f.width);
    std::memset(p, ' ', w - std::min(w, digits.size()));
    std::memcpy(p + (w - std::min(w, digits.size())), digits.data(), std::min(w, digits.size()));
}

bool emptyField(const Field& f, const char* record)
{
    switch (f.type) {
    case FieldType::character:
        return emptyText(fieldBytes(f, record));
    case FieldType::numeric:
    case FieldType::floating:
        return readNumber(f, record) == 0.0;
    case FieldType::date:
        return readDate(f, record).empty();
    case FieldType::logical:
        return !readLogical(f, record);
    case FieldType::memo: {
        auto block = readMemoBlock(f, record);
        return !block.ok() || *block == 0;
    }
    }
    return true;
}

} // namespace dbf
