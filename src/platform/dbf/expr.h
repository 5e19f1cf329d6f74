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

#include "platform/dbf/status.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    static Result<Expression> parse(std::string_view text, const RecordLayout& layout);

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
    // The indexes of the fields the expression reads, each once, ascending.
    std::vector<int> fields() const;

private:
    friend class KeyWriter;
    std::string text_;
    std::shared_ptr<const expr_detail::Node> root_;
};

// A character or date expression made ready for writing index keys: the
// fields, upper() of fields and literals it joins become steps that copy the
// record's bytes through a byte map (the collation weights, with upper()
// folded into a second map), so a key is written in one pass over its bytes
// with no tree to walk. Parts it cannot copy that way (str() ...) are
// evaluated as usual and then mapped. Safe to use from several threads, each
// with its own RecordAccess.
class KeyWriter {
public:
    KeyWriter() = default;
    // map: the byte each byte of the value becomes; nullptr keeps the bytes.
    // REQUIRES: expression is of type character or date.
    KeyWriter(const Expression& expression, const unsigned char* map);

    int width() const { return width_; }
    // Writes width() bytes to out: the expression's value (as evalChars
    // gives it) with every byte mapped.
    void write(const RecordAccess& record, unsigned char* out) const;

private:
    struct Step {
        int field = -1; // a field copied through table, or
        std::string literal; // bytes already mapped (field < 0, no node), or
        std::shared_ptr<const expr_detail::Node> node; // a part evaluated, then mapped
        const unsigned char* table = nullptr;
        int width = 0;
    };
    void add(const std::shared_ptr<const expr_detail::Node>& node, bool upperCased);

    std::vector<Step> steps_;
    int width_ = 0;
    std::shared_ptr<const std::array<unsigned char, 512>> tables_; // the map, then upper() and the map
};

} // namespace dbf
