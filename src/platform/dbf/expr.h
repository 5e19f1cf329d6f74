// Key and FOR expressions of index tags. The index file keeps each expression
// as the text it was given; this module parses that text once against a
// table's fields and then evaluates it for record after record. It knows the
// small xBase subset the program's tags use: field names in any case, string
// literals, .T. and .F., numbers, + (join or add), the comparisons == = !=
// <> # < > <= >=, ! and .NOT., .AND., .OR., parentheses, and the functions
// upper(), str(), dtos(), empty() and deleted().
//
// Every character-typed expression has a fixed width known when it is parsed
// (a field's width, a literal's length, str()'s width, 8 for dtos()), which is
// what makes it usable as an index key.
#pragma once

#include "platform/dbf/index_status.h"

#include <memory>
#include <string>
#include <string_view>

namespace dbf {

// A field as an expression sees it.
struct FieldInfo {
    std::string name;
    char type = 'C'; // 'C', 'N', 'F', 'D', 'L', 'M'
    int width = 0;
    int decimals = 0;
};

// The fields of a table, for parsing. Implementations are read-only views.
class RecordLayout {
public:
    virtual ~RecordLayout() = default;
    virtual int fieldCount() const = 0;
    // REQUIRES: 0 <= index < fieldCount()
    virtual FieldInfo fieldInfo(int index) const = 0;
    // The index of the field of that name in any case, or -1.
    int fieldIndex(std::string_view name) const;
};

// One record, for evaluation: the raw bytes of its fields as the table file
// holds them (text blank-padded, numbers right-aligned text, dates YYYYMMDD or
// blanks, logicals T/F/Y/N/?) and its deletion flag.
class RecordAccess : public RecordLayout {
public:
    // REQUIRES: 0 <= index < fieldCount(); the view holds fieldInfo(index).width
    // bytes and stays valid until the record changes.
    virtual std::string_view fieldBytes(int index) const = 0;
    virtual bool isDeleted() const = 0;
};

enum class ValueType : char { character = 'C', numeric = 'N', date = 'D', logical = 'L' };

namespace expr_detail {
class Node;
}

// A parsed expression. Copies share the parsed tree (immutable), so an
// Expression is cheap to copy and safe to evaluate from several threads as
// long as each uses its own RecordAccess.
class Expression {
public:
    // Parses text against the fields of layout. On failure the status is
    // invalidArgument and its message quotes the expression.
    static IndexResult<Expression> parse(std::string_view text, const RecordLayout& layout);

    const std::string& text() const { return text_; }
    ValueType type() const;
    // Width of a character result; 8 for dates (as YYYYMMDD); 0 otherwise.
    int width() const;

    // REQUIRES: type() is character or date. Writes exactly width() bytes to
    // out (a date as YYYYMMDD, blanks when empty).
    void evalChars(const RecordAccess& record, char* out) const;
    // Returns the width() bytes as a string (convenience for tests and tools).
    std::string evalString(const RecordAccess& record) const;
    // REQUIRES: type() is numeric.
    double evalNumber(const RecordAccess& record) const;
    // REQUIRES: type() is logical.
    bool evalLogical(const RecordAccess& record) const;
    // True when the expression can only hold for records not deleted: it is
    // "! deleted()" or a chain of .AND. with that as one of its terms.
    bool requiresNotDeleted() const;

private:
    std::string text_;
    std::shared_ptr<const expr_detail::Node> root_;
};

// The text str(value, width, decimals) gives: right-aligned in width, rounded
// half away from zero at the decimals, all asterisks when it does not fit.
std::string formatStr(double value, int width, int decimals);

// Reads a number field's text ("  -12.50", blanks = 0) as the engine does.
double parseNumberField(std::string_view text);

} // namespace dbf
