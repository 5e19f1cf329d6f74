// The tree of a parsed key or FOR expression (see expr.h): one class per
// kind of node. Every node knows its result type and, for text, its width,
// so evaluation writes keys straight into the caller's buffer without
// allocating. The parser (expr_parser.h) builds the tree; Expression
// evaluates it and KeyWriter takes its text parts apart. Nodes are immutable
// once built: safe to evaluate from several threads, each with its own
// RecordAccess.
#pragma once

#include "platform/dbf/codepage.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/numtext.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf::expr_detail {

// A typed node of a parsed expression. Character and date nodes write their
// fixed width of bytes; numeric and logical nodes return their value.
class Node {
public:
    Node(ValueType type, int width)
        : type_(type)
        , width_(width)
    {
    }
    virtual ~Node() = default;
    ValueType type() const { return type_; }
    int width() const { return width_; }
    virtual void chars(const RecordAccess&, char*) const { }
    virtual double number(const RecordAccess&) const { return 0; }
    virtual bool logical(const RecordAccess&) const { return false; }
    // Adds the indexes of the fields the node reads (repeats allowed).
    virtual void fields(std::vector<int>&) const { }

private:
    ValueType type_;
    int width_;
};

using NodePtr = std::shared_ptr<const Node>;

inline bool isTrueByte(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// Scratch space for a character operand, on the stack when it is small.
class CharBuffer {
public:
    explicit CharBuffer(int width)
    {
        if (width > static_cast<int>(sizeof small_)) {
            large_.resize(static_cast<std::size_t>(width));
            data_ = large_.data();
        }
    }
    char* data() { return data_; }

private:
    char small_[256];
    std::vector<char> large_;
    char* data_ = small_;
};

class FieldNode final : public Node {
public:
    FieldNode(ValueType type, int width, int index)
        : Node(type, width)
        , index_(index)
    {
    }
    void chars(const RecordAccess& r, char* out) const override
    {
        const std::string_view b = r.fieldBytes(index_);
        const std::size_t w = static_cast<std::size_t>(width());
        const std::size_t n = b.size() < w ? b.size() : w;
        std::memcpy(out, b.data(), n);
        if (n < w)
            std::memset(out + n, ' ', w - n);
    }
    double number(const RecordAccess& r) const override { return val(r.fieldBytes(index_)); }
    bool logical(const RecordAccess& r) const override
    {
        const std::string_view b = r.fieldBytes(index_);
        return !b.empty() && isTrueByte(b[0]);
    }
    void fields(std::vector<int>& out) const override { out.push_back(index_); }
    int index() const { return index_; }

private:
    int index_;
};

class StringLiteral final : public Node {
public:
    explicit StringLiteral(std::string text)
        : Node(ValueType::character, static_cast<int>(text.size()))
        , text_(std::move(text))
    {
    }
    // An empty literal ('') writes nothing, and its caller's buffer may
    // then be no buffer at all.
    void chars(const RecordAccess&, char* out) const override
    {
        if (!text_.empty())
            std::memcpy(out, text_.data(), text_.size());
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class NumberLiteral final : public Node {
public:
    explicit NumberLiteral(double v)
        : Node(ValueType::numeric, 0)
        , value_(v)
    {
    }
    double number(const RecordAccess&) const override { return value_; }
    double value() const { return value_; }

private:
    double value_;
};

class LogicalLiteral final : public Node {
public:
    explicit LogicalLiteral(bool v)
        : Node(ValueType::logical, 0)
        , value_(v)
    {
    }
    bool logical(const RecordAccess&) const override { return value_; }

private:
    bool value_;
};

class Concat final : public Node {
public:
    Concat(NodePtr a, NodePtr b)
        : Node(ValueType::character, a->width() + b->width())
        , a_(std::move(a))
        , b_(std::move(b))
    {
    }
    void chars(const RecordAccess& r, char* out) const override
    {
        a_->chars(r, out);
        b_->chars(r, out + a_->width());
    }
    void fields(std::vector<int>& out) const override
    {
        a_->fields(out);
        b_->fields(out);
    }
    const NodePtr& left() const { return a_; }
    const NodePtr& right() const { return b_; }

private:
    NodePtr a_, b_;
};

class Arithmetic final : public Node {
public:
    Arithmetic(char op, NodePtr a, NodePtr b)
        : Node(ValueType::numeric, 0)
        , op_(op)
        , a_(std::move(a))
        , b_(std::move(b))
    {
    }
    double number(const RecordAccess& r) const override
    {
        const double x = a_->number(r), y = b_->number(r);
        return op_ == '+' ? x + y : x - y;
    }
    void fields(std::vector<int>& out) const override
    {
        a_->fields(out);
        b_->fields(out);
    }

private:
    char op_;
    NodePtr a_, b_;
};

class Negate final : public Node {
public:
    explicit Negate(NodePtr a)
        : Node(ValueType::numeric, 0)
        , a_(std::move(a))
    {
    }
    double number(const RecordAccess& r) const override { return -a_->number(r); }
    void fields(std::vector<int>& out) const override { a_->fields(out); }

private:
    NodePtr a_;
};

class UpperNode final : public Node {
public:
    explicit UpperNode(NodePtr a)
        : Node(ValueType::character, a->width())
        , a_(std::move(a))
    {
    }
    void chars(const RecordAccess& r, char* out) const override
    {
        a_->chars(r, out);
        upperInPlace(out, static_cast<std::size_t>(width()));
    }
    void fields(std::vector<int>& out) const override { a_->fields(out); }
    const NodePtr& operand() const { return a_; }

private:
    NodePtr a_;
};

class StrNode final : public Node {
public:
    StrNode(NodePtr a, int width, int decimals)
        : Node(ValueType::character, width)
        , a_(std::move(a))
        , decimals_(decimals)
    {
    }
    // The number's text (numtext.h), or width() asterisks when it does not fit.
    void chars(const RecordAccess& r, char* out) const override;
    void fields(std::vector<int>& out) const override { a_->fields(out); }

private:
    NodePtr a_;
    int decimals_;
};

// dtos() of a date: the stored YYYYMMDD (blanks for an empty date) as text.
class DtosNode final : public Node {
public:
    explicit DtosNode(NodePtr a)
        : Node(ValueType::character, 8)
        , a_(std::move(a))
    {
    }
    void chars(const RecordAccess& r, char* out) const override { a_->chars(r, out); }
    void fields(std::vector<int>& out) const override { a_->fields(out); }
    const NodePtr& operand() const { return a_; }

private:
    NodePtr a_;
};

class EmptyNode final : public Node {
public:
    explicit EmptyNode(NodePtr a)
        : Node(ValueType::logical, 0)
        , a_(std::move(a))
    {
    }
    // The xBase Empty() rule: a zero number, a false logical, text or a
    // date of blanks only.
    bool logical(const RecordAccess& r) const override;
    void fields(std::vector<int>& out) const override { a_->fields(out); }

private:
    NodePtr a_;
};

class DeletedNode final : public Node {
public:
    DeletedNode()
        : Node(ValueType::logical, 0)
    {
    }
    bool logical(const RecordAccess& r) const override { return r.isDeleted(); }
};

class NotNode final : public Node {
public:
    explicit NotNode(NodePtr a)
        : Node(ValueType::logical, 0)
        , a_(std::move(a))
    {
    }
    bool logical(const RecordAccess& r) const override { return !a_->logical(r); }
    void fields(std::vector<int>& out) const override { a_->fields(out); }
    const Node& operand() const { return *a_; }

private:
    NodePtr a_;
};

class AndOr final : public Node {
public:
    AndOr(bool isAnd, NodePtr a, NodePtr b)
        : Node(ValueType::logical, 0)
        , and_(isAnd)
        , a_(std::move(a))
        , b_(std::move(b))
    {
    }
    bool logical(const RecordAccess& r) const override
    {
        return and_ ? (a_->logical(r) && b_->logical(r)) : (a_->logical(r) || b_->logical(r));
    }
    void fields(std::vector<int>& out) const override
    {
        a_->fields(out);
        b_->fields(out);
    }
    bool isAnd() const { return and_; }
    const Node& left() const { return *a_; }
    const Node& right() const { return *b_; }

private:
    bool and_;
    NodePtr a_, b_;
};

// True when the node can only hold for records not deleted: "! deleted()",
// or a chain of .AND. with that as one of its terms.
bool excludesDeleted(const Node& n);

enum class CmpOp { exactEq, eq, ne, lt, le, gt, ge };

class Compare final : public Node {
public:
    Compare(CmpOp op, NodePtr a, NodePtr b)
        : Node(ValueType::logical, 0)
        , op_(op)
        , a_(std::move(a))
        , b_(std::move(b))
    {
    }
    bool logical(const RecordAccess& r) const override;
    void fields(std::vector<int>& out) const override
    {
        a_->fields(out);
        b_->fields(out);
    }

private:
    bool verdict(int c) const;
    // Text comparison: == wants the same bytes and length; the others compare
    // as xBase does with EXACT off, only as far as the right side reaches (so
    // "ABC" = "AB" holds and anything = "" holds), by the collation.
    bool compareText(const RecordAccess& r) const;

    CmpOp op_;
    NodePtr a_, b_;
};

} // namespace dbf::expr_detail
