// The node evaluations too long to sit in their classes (see expr_tree.h).
#include "platform/dbf/expr_tree.h"

#include "platform/dbf/numtext.h"

namespace dbf::expr_detail {

// If putNumberText reports failure, the number's text is replaced by width() asterisks, so the
// output keeps its fixed length.
void StrNode::chars(const RecordAccess& r, char* out) const
{
    if (!putNumberText(a_->number(r), width(), decimals_, out))
        std::memset(out, '*', static_cast<std::size_t>(width()));
}

// Numbers and logicals are read directly. Any other type, such as character or date, is written
// into a scratch buffer and counts as empty only if each byte is a blank, tab, CR, LF or NUL; a
// zero-width text is therefore empty.
bool EmptyNode::logical(const RecordAccess& r) const
{
    switch (a_->type()) {
    case ValueType::numeric:
        return a_->number(r) == 0;
    case ValueType::logical:
        return !a_->logical(r);
    default: {
        CharBuffer buf(a_->width());
        a_->chars(r, buf.data());
        for (int i = 0; i < a_->width(); ++i) {
            const char c = buf.data()[i];
            if (c != ' ' && c != '\0' && c != '\t' && c != '\r' && c != '\n')
                return false;
        }
        return true;
    }
    }
}

// Matches shape only: a NOT directly over DELETED(), or an .AND. where either side qualifies,
// checked recursively. .OR., repeated negation and any other shape give false.
bool excludesDeleted(const Node& n)
{
    if (const auto* no = dynamic_cast<const NotNode*>(&n))
        return dynamic_cast<const DeletedNode*>(&no->operand()) != nullptr;
    if (const auto* both = dynamic_cast<const AndOr*>(&n))
        return both->isAnd() && (excludesDeleted(both->left()) || excludesDeleted(both->right()));
    return false;
}

// The parser gives numeric and logical comparisons operands of the same type, so a_'s type chooses
// the path. Numbers reduce to -1, 0 or 1, and logicals to true minus false, before verdict().
bool Compare::logical(const RecordAccess& r) const
{
    int c = 0;
    switch (a_->type()) {
    case ValueType::numeric: {
        const double x = a_->number(r), y = b_->number(r);
        c = x < y ? -1 : (x > y ? 1 : 0);
        break;
    }
    case ValueType::logical: {
        const int x = a_->logical(r), y = b_->logical(r);
        c = x - y;
        break;
    }
    default:
        return compareText(r);
    }
    return verdict(c);
}

// eq and exactEq agree on a sign; the two differ only for text, in compareText().
bool Compare::verdict(int c) const
{
    switch (op_) {
    case CmpOp::exactEq:
    case CmpOp::eq:
        return c == 0;
    case CmpOp::ne:
        return c != 0;
    case CmpOp::lt:
        return c < 0;
    case CmpOp::le:
        return c <= 0;
    case CmpOp::gt:
        return c > 0;
    case CmpOp::ge:
        return c >= 0;
    }
    return false;
}

bool Compare::compareText(const RecordAccess& r) const
{
    CharBuffer x(a_->width()), y(b_->width());
    a_->chars(r, x.data());
    b_->chars(r, y.data());
    const std::string_view xs(x.data(), static_cast<std::size_t>(a_->width()));
    const std::string_view ys(y.data(), static_cast<std::size_t>(b_->width()));
    // == compares raw bytes and lengths, without collation.
    if (op_ == CmpOp::exactEq)
        return xs == ys;
    // Only the left side is shortened. "AB" < "ABC" still compares "AB" with the whole of "ABC".
    const std::string_view xcut = xs.size() > ys.size() ? xs.substr(0, ys.size()) : xs;
    return verdict(compareCollated(xcut, ys));
}

} // namespace dbf::expr_detail
