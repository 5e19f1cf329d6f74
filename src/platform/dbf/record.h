// The bytes of one field inside a record image, read as a value and written
// from one. Text is blank-padded to the width; numbers are right-aligned text
// with the field's decimals; dates are "YYYYMMDD" or blanks; logicals 'T' or
// 'F' (blank reads false); memo fields hold the block number of their text, as
// ten digits right-aligned (blanks for none) or, in Visual FoxPro, as four
// binary bytes.
#pragma once

#include "platform/dbf/date.h"
#include "platform/dbf/dbffile.h"
#include "platform/dbf/status.h"

#include <cstdint>
#include <string_view>

namespace dbf {

// The field's bytes inside `record` (valid as long as the record buffer).
inline std::string_view fieldBytes(const Field& f, const char* record)
{
    return std::string_view(record + f.offset, static_cast<size_t>(f.width));
}

double readNumber(const Field& f, const char* record);
Date readDate(const Field& f, const char* record);
bool readLogical(const Field& f, const char* record);

// The memo block number; bytes that are not a number are Code::corruption.
Result<std::uint32_t> readMemoBlock(const Field& f, const char* record);

// Writes text cut or blank-padded to the width.
void writeText(const Field& f, char* record, std::string_view text);

// Writes a number with the field's decimals. A number whose text does not fit
// the width is Code::invalidArgument and the record is left unchanged: a row
// of asterisks never reaches the file.
Status writeNumber(const Field& f, char* record, double value);

void writeDate(const Field& f, char* record, const Date& date);
void writeLogical(const Field& f, char* record, bool value);
void writeMemoBlock(const Field& f, char* record, std::uint32_t block);

// The xBase Empty() rule on the stored bytes: blank text, a zero number, an
// empty date, a false logical, a memo field pointing nowhere.
bool emptyField(const Field& f, const char* record);

} // namespace dbf
