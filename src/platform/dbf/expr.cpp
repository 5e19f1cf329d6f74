// Parser and evaluator of the key and FOR expressions (see expr.h). Parsing
// builds a small typed tree; every node knows its result type and, for text,
// its width, so evaluation writes keys straight into the caller's buffer
// without allocating.
#include "platform/dbf/expr.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dbf {

int RecordLayout::fieldIndex(std::string_view name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i) {
        const std::string f = fieldInfo(i).name;
        if (f.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < f.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(f[k])) == std::toupper(static_cast<unsigned char>(name[k]));
        if (same)
            return i;
    }
    return -1;
}

double parseNumberField(std::string_view text)
{
    // Exact powers of ten: a mantissa below 2^53 divided by one of them is
    // correctly rounded, the same double a decimal conversion gives.
    static constexpr double kPow10[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (digits < 19) {
                mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
                if (mantissa != 0)
                    ++digits;
                if (point)
                    ++decimals;
            } else {
                digits = 99; // too long for the fast path
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    double value = 0;
    if (digits <= 15 && decimals <= 22) {
        value = static_cast<double>(mantissa) / kPow10[decimals];
    } else {
        const std::string copy(text.substr(start, i - start));
        value = std::strtod(copy.c_str(), nullptr);
    }
    if (value == 0)
        return 0.0; // never a negative zero
    return negative ? -value : value;
}

std::string formatStr(double value, int width, int decimals)
{
    if (width <= 0)
        return {};
    if (decimals < 0)
        decimals = 0;
    if (!std::isfinite(value))
        return std::string(static_cast<std::size_t>(width), '*');
    const bool negative = value < 0;
    // Fifteen significant digits give back the decimal text a field's value
    // was read from, so 2.675 rounds to 2.68 as a person expects.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits(1, buf[0]);
    digits.append(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    const int keep = exponent + 1 + decimals; // digits of round(|value| * 10^decimals)
    std::string whole;
    if (keep >= 15) {
        whole = digits + std::string(static_cast<std::size_t>(keep - 15), '0');
    } else if (keep >= 0) {
        whole = digits.substr(0, static_cast<std::size_t>(keep));
        if (digits[static_cast<std::size_t>(keep)] >= '5') {
            int k = static_cast<int>(whole.size()) - 1;
            while (k >= 0 && whole[static_cast<std::size_t>(k)] == '9')
                whole[static_cast<std::size_t>(k--)] = '0';
            if (k < 0)
                whole.insert(whole.begin(), '1');
            else
                ++whole[static_cast<std::size_t>(k)];
        }
    }
    std::size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
    const bool isZero = whole.empty();
    if (whole.size() < static_cast<std::size_t>(decimals) + 1)
        whole.insert(0, static_cast<std::size_t>(decimals) + 1 - whole.size(), '0');
    std::string text = whole;
    if (decimals > 0)
        text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
    if (negative && !isZero)
        text.insert(text.begin(), '-');
    if (text.size() > static_cast<std::size_t>(width))
        return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

namespace {

// What formatStr gives for a whole number of at most 15 digits, written
// straight to out (width bytes) without building a string; false for any
// other value, which formatStr then handles. Such a number is exact in the
// 15 significant digits formatStr rounds to, so nothing is rounded here.
bool writeWholeNumber(double value, int width, int decimals, char* out)
{
    if (!(std::fabs(value) < 1e15) || value != std::floor(value) || width <= 0 || decimals < 0 || decimals > 64)
        return false;
    char text[96];
    char* end = text + sizeof text;
    char* p = end;
    for (int i = 0; i < decimals; ++i)
        *--p = '0';
    if (decimals > 0)
        *--p = '.';
    std::uint64_t whole = static_cast<std::uint64_t>(std::fabs(value));
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (value < 0)
        *--p = '-';
    const std::size_t length = static_cast<std::size_t>(end - p);
    const std::size_t w = static_cast<std::size_t>(width);
    if (length > w) {
        std::memset(out, '*', w);
        return true;
    }
    std::memset(out, ' ', w - length);
    std::memcpy(out + (w - length), p, length);
    return true;
}

} // namespace

namespace expr_detail {

// A typed node of a parsed expression. Character and date nodes write their
// fixed width of bytes; numeric and logical nodes return their value.
class Node {
public:
    Node(ValueType type, int width) : type_(type), width_(width) { }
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

} // namespace expr_detail

namespace {

using expr_detail::Node;
using NodePtr = std::shared_ptr<const Node>;

bool isTrueByte(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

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
    FieldNode(ValueType type, int width, int index) : Node(type, width), index_(index) { }
    void chars(const RecordAccess& r, char* out) const override
    {
        const std::string_view b = r.fieldBytes(index_);
        const std::size_t w = static_cast<std::size_t>(width());
        const std::size_t n = b.size() < w ? b.size() : w;
        std::memcpy(out, b.data(), n);
        if (n < w)
            std::memset(out + n, ' ', w - n);
    }
    double number(const RecordAccess& r) const override { return parseNumberField(r.fieldBytes(index_)); }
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
    explicit StringLiteral(std::string text) : Node(ValueType::character, static_cast<int>(text.size())), text_(std::move(text)) { }
    void chars(const RecordAccess&, char* out) const override { std::memcpy(out, text_.data(), text_.size()); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class NumberLiteral final : public Node {
public:
    explicit NumberLiteral(double v) : Node(ValueType::numeric, 0), value_(v) { }
    double number(const RecordAccess&) const override { return value_; }
    double value() const { return value_; }

private:
    double value_;
};

class LogicalLiteral final : public Node {
public:
    explicit LogicalLiteral(bool v) : Node(ValueType::logical, 0), value_(v) { }
    bool logical(const RecordAccess&) const override { return value_; }

private:
    bool value_;
};

class Concat final : public Node {
public:
    Concat(NodePtr a, NodePtr b) : Node(ValueType::character, a->width() + b->width()), a_(std::move(a)), b_(std::move(b)) { }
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
    Arithmetic(char op, NodePtr a, NodePtr b) : Node(ValueType::numeric, 0), op_(op), a_(std::move(a)), b_(std::move(b)) { }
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
    explicit Negate(NodePtr a) : Node(ValueType::numeric, 0), a_(std::move(a)) { }
    double number(const RecordAccess& r) const override { return -a_->number(r); }
    void fields(std::vector<int>& out) const override { a_->fields(out); }

private:
    NodePtr a_;
};

class UpperNode final : public Node {
public:
    explicit UpperNode(NodePtr a) : Node(ValueType::character, a->width()), a_(std::move(a)) { }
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
    StrNode(NodePtr a, int width, int decimals) : Node(ValueType::character, width), a_(std::move(a)), decimals_(decimals) { }
    void chars(const RecordAccess& r, char* out) const override
    {
        const double v = a_->number(r);
        if (writeWholeNumber(v, width(), decimals_, out))
            return;
        const std::string s = formatStr(v, width(), decimals_);
        std::memcpy(out, s.data(), s.size());
    }
    void fields(std::vector<int>& out) const override { a_->fields(out); }

private:
    NodePtr a_;
    int decimals_;
};

// dtos() of a date: the stored YYYYMMDD (blanks for an empty date) as text.
class DtosNode final : public Node {
public:
    explicit DtosNode(NodePtr a) : Node(ValueType::character, 8), a_(std::move(a)) { }
    void chars(const RecordAccess& r, char* out) const override { a_->chars(r, out); }
    void fields(std::vector<int>& out) const override { a_->fields(out); }
    const NodePtr& operand() const { return a_; }

private:
    NodePtr a_;
};

class EmptyNode final : public Node {
public:
    explicit EmptyNode(NodePtr a) : Node(ValueType::logical, 0), a_(std::move(a)) { }
    bool logical(const RecordAccess& r) const override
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
    void fields(std::vector<int>& out) const override { a_->fields(out); }

private:
    NodePtr a_;
};

class DeletedNode final : public Node {
public:
    DeletedNode() : Node(ValueType::logical, 0) { }
    bool logical(const RecordAccess& r) const override { return r.isDeleted(); }
};

class NotNode final : public Node {
public:
    explicit NotNode(NodePtr a) : Node(ValueType::logical, 0), a_(std::move(a)) { }
    bool logical(const RecordAccess& r) const override { return !a_->logical(r); }
    void fields(std::vector<int>& out) const override { a_->fields(out); }
    const Node& operand() const { return *a_; }

private:
    NodePtr a_;
};

class AndOr final : public Node {
public:
    AndOr(bool isAnd, NodePtr a, NodePtr b) : Node(ValueType::logical, 0), and_(isAnd), a_(std::move(a)), b_(std::move(b)) { }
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

bool excludesDeleted(const Node& n)
{
    if (const auto* no = dynamic_cast<const NotNode*>(&n))
        return dynamic_cast<const DeletedNode*>(&no->operand()) != nullptr;
    if (const auto* both = dynamic_cast<const AndOr*>(&n))
        return both->isAnd() && (excludesDeleted(both->left()) || excludesDeleted(both->right()));
    return false;
}

enum class CmpOp { exactEq, eq, ne, lt, le, gt, ge };

class Compare final : public Node {
public:
    Compare(CmpOp op, NodePtr a, NodePtr b) : Node(ValueType::logical, 0), op_(op), a_(std::move(a)), b_(std::move(b)) { }
    bool logical(const RecordAccess& r) const override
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
    void fields(std::vector<int>& out) const override
    {
        a_->fields(out);
        b_->fields(out);
    }

private:
    bool verdict(int c) const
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

    // Text comparison: == wants the same bytes and length; the others compare
    // as xBase does with EXACT off, only as far as the right side reaches (so
    // "ABC" = "AB" holds and anything = "" holds), by the collation.
    bool compareText(const RecordAccess& r) const
    {
        CharBuffer x(a_->width()), y(b_->width());
        a_->chars(r, x.data());
        b_->chars(r, y.data());
        const std::string_view xs(x.data(), static_cast<std::size_t>(a_->width()));
        const std::string_view ys(y.data(), static_cast<std::size_t>(b_->width()));
        if (op_ == CmpOp::exactEq)
            return xs == ys;
        const std::string_view xcut = xs.size() > ys.size() ? xs.substr(0, ys.size()) : xs;
        return verdict(compareCollated(xcut, ys));
    }

    CmpOp op_;
    NodePtr a_, b_;
};

// ---- tokens ----

enum class Tok { end, ident, number, string, lparen, rparen, comma, plus, minus, bang, andOp, orOp, notOp, trueLit, falseLit, cmp };

struct Token {
    Tok kind = Tok::end;
    std::string text; // identifier, literal text or operator spelling
    double number = 0;
    CmpOp cmp = CmpOp::eq;
    std::size_t pos = 0; // 1-based column
};

class Parser {
public:
    Parser(std::string_view text, const RecordLayout& layout) : text_(text), layout_(layout) { }

    Result<NodePtr> run()
    {
        if (!advance())
            return fail();
        NodePtr root = orExpr();
        if (!root)
            return fail();
        if (tok_.kind != Tok::end) {
            error("unexpected '" + tok_.text + "'");
            return fail();
        }
        return root;
    }

private:
    Status fail() const
    {
        return Status::invalidArgument(            "invalid expression '" + std::string(text_) + "': " + message_ + " at column " + std::to_string(errorPos_));
    }

    std::nullptr_t error(const std::string& what)
    {
        if (message_.empty()) {
            message_ = what;
            errorPos_ = tok_.pos;
        }
        return nullptr;
    }

    static bool matchWord(std::string_view s, std::size_t at, std::string_view word)
    {
        if (at + word.size() > s.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(s[at + i])) != word[i])
                return false;
        return true;
    }

    bool advance()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        tok_ = Token {};
        tok_.pos = pos_ + 1;
        if (pos_ >= text_.size()) {
            tok_.kind = Tok::end;
            tok_.text = "end";
            return true;
        }
        const char c = text_[pos_];
        const auto single = [&](Tok k) {
            tok_.kind = k;
            tok_.text = std::string(1, c);
            ++pos_;
            return true;
        };
        const auto compare = [&](CmpOp op, std::size_t len) {
            tok_.kind = Tok::cmp;
            tok_.cmp = op;
            tok_.text = std::string(text_.substr(pos_, len));
            pos_ += len;
            return true;
        };
        const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            tok_.kind = Tok::ident;
            tok_.text = std::string(text_.substr(start, pos_ - start));
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            if (pos_ + 1 < text_.size() && text_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
                ++pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                    ++pos_;
            }
            tok_.kind = Tok::number;
            tok_.text = std::string(text_.substr(start, pos_ - start));
            tok_.number = parseNumberField(tok_.text);
            return true;
        }
        if (c == '"' || c == '\'') {
            const std::size_t close = text_.find(c, pos_ + 1);
            if (close == std::string_view::npos) {
                tok_.text = std::string(1, c);
                error("unterminated string");
                return false;
            }
            tok_.kind = Tok::string;
            tok_.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            return true;
        }
        if (c == '.') {
            struct Dotted {
                std::string_view word;
                Tok kind;
            };
            static constexpr Dotted kDotted[] = { { ".AND.", Tok::andOp }, { ".OR.", Tok::orOp }, { ".NOT.", Tok::notOp },
                { ".T.", Tok::trueLit }, { ".F.", Tok::falseLit }, { ".Y.", Tok::trueLit }, { ".N.", Tok::falseLit } };
            for (const Dotted& d : kDotted) {
                if (matchWord(text_, pos_, d.word)) {
                    tok_.kind = d.kind;
                    tok_.text = std::string(text_.substr(pos_, d.word.size()));
                    pos_ += d.word.size();
                    return true;
                }
            }
            tok_.text = ".";
            error("unexpected '.'");
            return false;
        }
        switch (c) {
        case '(':
            return single(Tok::lparen);
        case ')':
            return single(Tok::rparen);
        case ',':
            return single(Tok::comma);
        case '+':
            return single(Tok::plus);
        case '-':
            return single(Tok::minus);
        case '#':
            return compare(CmpOp::ne, 1);
        case '!':
            if (next == '=')
                return compare(CmpOp::ne, 2);
            return single(Tok::bang);
        case '=':
            if (next == '=')
                return compare(CmpOp::exactEq, 2);
            return compare(CmpOp::eq, 1);
        case '<':
            if (next == '>')
                return compare(CmpOp::ne, 2);
            if (next == '=')
                return compare(CmpOp::le, 2);
            return compare(CmpOp::lt, 1);
        case '>':
            if (next == '=')
                return compare(CmpOp::ge, 2);
            return compare(CmpOp::gt, 1);
        default:
            break;
        }
        tok_.text = std::string(1, c);
        error("unexpected '" + tok_.text + "'");
        return false;
    }

    bool expectLogical(const NodePtr& n, const char* what)
    {
        if (n->type() != ValueType::logical) {
            error(std::string(what) + " needs a logical operand");
            return false;
        }
        return true;
    }

    NodePtr orExpr()
    {
        NodePtr left = andExpr();
        while (left && tok_.kind == Tok::orOp) {
            if (!expectLogical(left, ".OR.") || !advance())
                return nullptr;
            NodePtr right = andExpr();
            if (!right || !expectLogical(right, ".OR."))
                return nullptr;
            left = std::make_shared<AndOr>(false, left, right);
        }
        return left;
    }

    NodePtr andExpr()
    {
        NodePtr left = notExpr();
        while (left && tok_.kind == Tok::andOp) {
            if (!expectLogical(left, ".AND.") || !advance())
                return nullptr;
            NodePtr right = notExpr();
            if (!right || !expectLogical(right, ".AND."))
                return nullptr;
            left = std::make_shared<AndOr>(true, left, right);
        }
        return left;
    }

    NodePtr notExpr()
    {
        if (tok_.kind == Tok::bang || tok_.kind == Tok::notOp) {
            if (!advance())
                return nullptr;
            NodePtr operand = notExpr();
            if (!operand || !expectLogical(operand, "negation"))
                return nullptr;
            return std::make_shared<NotNode>(operand);
        }
        return relation();
    }

    NodePtr relation()
    {
        NodePtr left = additive();
        if (!left || tok_.kind != Tok::cmp)
            return left;
        const Token op = tok_;
        if (!advance())
            return nullptr;
        NodePtr right = additive();
        if (!right)
            return nullptr;
        const auto textLike = [](ValueType t) { return t == ValueType::character || t == ValueType::date; };
        const bool sameKind = left->type() == right->type() || (textLike(left->type()) && textLike(right->type()));
        if (!sameKind)
            return error("'" + op.text + "' compares values of different types");
        if (left->type() == ValueType::logical && op.cmp != CmpOp::eq && op.cmp != CmpOp::exactEq && op.cmp != CmpOp::ne)
            return error("logical values can only be compared for equality");
        return std::make_shared<Compare>(op.cmp, left, right);
    }

    NodePtr additive()
    {
        NodePtr left = unary();
        while (left && (tok_.kind == Tok::plus || tok_.kind == Tok::minus)) {
            const Tok op = tok_.kind;
            if (!advance())
                return nullptr;
            NodePtr right = unary();
            if (!right)
                return nullptr;
            if (left->type() == ValueType::character && right->type() == ValueType::character && op == Tok::plus) {
                left = std::make_shared<Concat>(left, right);
            } else if (left->type() == ValueType::numeric && right->type() == ValueType::numeric) {
                left = std::make_shared<Arithmetic>(op == Tok::plus ? '+' : '-', left, right);
            } else {
                return error(op == Tok::plus ? "'+' joins two texts or adds two numbers" : "'-' subtracts two numbers");
            }
        }
        return left;
    }

    NodePtr unary()
    {
        if (tok_.kind == Tok::minus || tok_.kind == Tok::plus) {
            const bool negate = tok_.kind == Tok::minus;
            if (!advance())
                return nullptr;
            NodePtr operand = unary();
            if (!operand)
                return nullptr;
            if (operand->type() != ValueType::numeric)
                return error("a sign needs a number");
            return negate ? std::make_shared<Negate>(operand) : operand;
        }
        return primary();
    }

    NodePtr primary()
    {
        switch (tok_.kind) {
        case Tok::number: {
            NodePtr n = std::make_shared<NumberLiteral>(tok_.number);
            return advance() ? n : nullptr;
        }
        case Tok::string: {
            NodePtr n = std::make_shared<StringLiteral>(tok_.text);
            return advance() ? n : nullptr;
        }
        case Tok::trueLit:
        case Tok::falseLit: {
            NodePtr n = std::make_shared<LogicalLiteral>(tok_.kind == Tok::trueLit);
            return advance() ? n : nullptr;
        }
        case Tok::lparen: {
            if (!advance())
                return nullptr;
            NodePtr inner = orExpr();
            if (!inner)
                return nullptr;
            if (tok_.kind != Tok::rparen)
                return error("')' expected");
            return advance() ? inner : nullptr;
        }
        case Tok::ident:
            return identifier();
        case Tok::end:
            return error("unexpected end");
        default:
            return error("unexpected '" + tok_.text + "'");
        }
    }

    NodePtr identifier()
    {
        const Token name = tok_;
        if (!advance())
            return nullptr;
        if (tok_.kind == Tok::lparen)
            return call(name);
        const int index = layout_.fieldIndex(name.text);
        if (index < 0) {
            tok_.pos = name.pos;
            return error("unknown field '" + name.text + "'");
        }
        const FieldInfo f = layout_.fieldInfo(index);
        switch (f.type) {
        case 'C':
            return std::make_shared<FieldNode>(ValueType::character, f.width, index);
        case 'N':
        case 'F':
            return std::make_shared<FieldNode>(ValueType::numeric, f.width, index);
        case 'D':
            return std::make_shared<FieldNode>(ValueType::date, 8, index);
        case 'L':
            return std::make_shared<FieldNode>(ValueType::logical, 1, index);
        default:
            tok_.pos = name.pos;
            return error("field '" + name.text + "' of type " + std::string(1, f.type) + " cannot be used here");
        }
    }

    // Parses the arguments of a call up to and including ')'.
    bool arguments(std::vector<NodePtr>& args)
    {
        if (!advance())
            return false;
        if (tok_.kind == Tok::rparen)
            return advance();
        for (;;) {
            NodePtr a = orExpr();
            if (!a)
                return false;
            args.push_back(a);
            if (tok_.kind == Tok::comma) {
                if (!advance())
                    return false;
                continue;
            }
            if (tok_.kind != Tok::rparen) {
                error("')' expected");
                return false;
            }
            return advance();
        }
    }

    // A numeric argument that must be a constant (str()'s width and decimals).
    bool constantInt(const NodePtr& n, int& out)
    {
        const auto* lit = dynamic_cast<const NumberLiteral*>(n.get());
        if (!lit) {
            error("str() needs a constant width and decimals");
            return false;
        }
        const double v = lit->value();
        if (v < 0 || v > 255 || v != std::floor(v)) {
            error("str() width out of range");
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    NodePtr call(const Token& name)
    {
        std::string fn;
        for (char c : name.text)
            fn += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::vector<NodePtr> args;
        if (!arguments(args))
            return nullptr;
        const auto arity = [&](std::size_t lo, std::size_t hi) {
            if (args.size() < lo || args.size() > hi) {
                tok_.pos = name.pos;
                error(name.text + "() takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) + " arguments");
                return false;
            }
            return true;
        };
        const auto argType = [&](std::size_t i, ValueType t, const char* what) {
            if (args[i]->type() != t) {
                tok_.pos = name.pos;
                error(name.text + "() needs " + what);
                return false;
            }
            return true;
        };
        if (fn == "UPPER") {
            if (!arity(1, 1) || !argType(0, ValueType::character, "a text"))
                return nullptr;
            return std::make_shared<UpperNode>(args[0]);
        }
        if (fn == "STR") {
            if (!arity(1, 3) || !argType(0, ValueType::numeric, "a number"))
                return nullptr;
            int width = 10, decimals = 0;
            if (args.size() >= 2 && !constantInt(args[1], width))
                return nullptr;
            if (args.size() == 3 && !constantInt(args[2], decimals))
                return nullptr;
            if (width == 0)
                return error("str() width must be positive");
            return std::make_shared<StrNode>(args[0], width, decimals);
        }
        if (fn == "DTOS") {
            if (!arity(1, 1) || !argType(0, ValueType::date, "a date"))
                return nullptr;
            return std::make_shared<DtosNode>(args[0]);
        }
        if (fn == "EMPTY") {
            if (!arity(1, 1))
                return nullptr;
            return std::make_shared<EmptyNode>(args[0]);
        }
        if (fn == "DELETED") {
            if (!arity(0, 0))
                return nullptr;
            return std::make_shared<DeletedNode>();
        }
        tok_.pos = name.pos;
        return error("unknown function '" + name.text + "'");
    }

    std::string_view text_;
    const RecordLayout& layout_;
    std::size_t pos_ = 0;
    Token tok_;
    std::string message_;
    std::size_t errorPos_ = 0;
};

} // namespace

Result<Expression> Expression::parse(std::string_view text, const RecordLayout& layout)
{
    Parser parser(text, layout);
    Result<NodePtr> root = parser.run();
    if (!root.ok())
        return root.status();
    Expression e;
    e.text_ = std::string(text);
    e.root_ = root.value();
    return e;
}

ValueType Expression::type() const { return root_->type(); }

int Expression::width() const
{
    const ValueType t = root_->type();
    return t == ValueType::character || t == ValueType::date ? root_->width() : 0;
}

void Expression::evalChars(const RecordAccess& record, char* out) const { root_->chars(record, out); }

std::string Expression::evalString(const RecordAccess& record) const
{
    std::string s(static_cast<std::size_t>(width()), ' ');
    if (!s.empty())
        root_->chars(record, s.data());
    return s;
}

double Expression::evalNumber(const RecordAccess& record) const { return root_->number(record); }

bool Expression::evalLogical(const RecordAccess& record) const { return root_->logical(record); }

bool Expression::requiresNotDeleted() const { return root_->type() == ValueType::logical && excludesDeleted(*root_); }

std::vector<int> Expression::fields() const
{
    std::vector<int> out;
    if (root_)
        root_->fields(out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- KeyWriter ----

KeyWriter::KeyWriter(const Expression& expression, const unsigned char* map) : width_(expression.width())
{
    auto tables = std::make_shared<std::array<unsigned char, 512>>();
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        (*tables)[static_cast<std::size_t>(c)] = map ? map[b] : b;
        (*tables)[256 + static_cast<std::size_t>(c)] = map ? map[upperChar(b)] : upperChar(b);
    }
    tables_ = std::move(tables);
    add(expression.root_, false);
}

void KeyWriter::add(const NodePtr& node, bool upperCased)
{
    const unsigned char* table = tables_->data() + (upperCased ? 256 : 0);
    if (const auto* join = dynamic_cast<const Concat*>(node.get())) {
        add(join->left(), upperCased);
        add(join->right(), upperCased);
        return;
    }
    if (const auto* up = dynamic_cast<const UpperNode*>(node.get())) {
        add(up->operand(), true);
        return;
    }
    if (const auto* dtos = dynamic_cast<const DtosNode*>(node.get())) {
        add(dtos->operand(), upperCased);
        return;
    }
    Step step;
    step.table = table;
    step.width = node->width();
    const auto* field = dynamic_cast<const FieldNode*>(node.get());
    if (field && (field->type() == ValueType::character || field->type() == ValueType::date)) {
        step.field = field->index();
    } else if (const auto* lit = dynamic_cast<const StringLiteral*>(node.get())) {
        for (char c : lit->text())
            step.literal += static_cast<char>(table[static_cast<unsigned char>(c)]);
    } else {
        step.node = node;
    }
    steps_.push_back(std::move(step));
}

void KeyWriter::write(const RecordAccess& record, unsigned char* out) const
{
    for (const Step& step : steps_) {
        const auto w = static_cast<std::size_t>(step.width);
        if (step.field >= 0) {
            // As FieldNode::chars: the field's bytes, blank-padded to its width.
            const std::string_view b = record.fieldBytes(step.field);
            const std::size_t n = b.size() < w ? b.size() : w;
            const auto* from = reinterpret_cast<const unsigned char*>(b.data());
            for (std::size_t i = 0; i < n; ++i)
                out[i] = step.table[from[i]];
            if (n < w)
                std::memset(out + n, step.table[static_cast<unsigned char>(' ')], w - n);
        } else if (step.node) {
            step.node->chars(record, reinterpret_cast<char*>(out));
            for (std::size_t i = 0; i < w; ++i)
                out[i] = step.table[out[i]];
        } else {
            std::memcpy(out, step.literal.data(), w);
        }
        out += w;
    }
}

} // namespace dbf
