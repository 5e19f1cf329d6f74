// The tokenizer and the recursive-descent parser of key and FOR expressions:
// text in, a typed tree (expr_tree.h) out, or an error that quotes the
// expression and names the column where it went wrong. Grammar, loosest
// first: .OR., .AND., ! and .NOT., one comparison, + and -, a sign, then
// literals, fields, calls and parentheses.
#include "platform/dbf/expr_parser.h"

#include "platform/dbf/expr_tree.h"
#include "platform/dbf/numtext.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace dbf::expr_detail {

namespace {

// Nesting deeper than this (parentheses, call arguments, signs and
// negations one inside the other) is refused: expressions come from index
// files, and each level costs the parser stack.
constexpr int kMaxDepth = 100;

// ---- tokens ----

enum class Tok {
    end,
    ident,
    number,
    string,
    lparen,
    rparen,
    comma,
    plus,
    minus,
    bang,
    andOp,
    orOp,
    notOp,
    trueLit,
    falseLit,
    cmp
};

// One lexeme as advance() leaves it in tok_. number is set only for Tok::number and cmp only for
// Tok::cmp; pos is the column that error() reports.
struct Token {
    Tok kind = Tok::end;
    std::string text; // identifier, literal text or operator spelling
    double number = 0;
    CmpOp cmp = CmpOp::eq;
    std::size_t pos = 0; // 1-based column
};

// Holds one parse. Each grammar method starts with its first token already in tok_ and returns
// with the token after its own text there. On failure a method returns a null node after error()
// has recorded the message, and run() turns that message into the status.
class Parser {
public:
    Parser(std::string_view text, const RecordLayout& layout)
        : text_(text)
        , layout_(layout)
    {
    }

    // Reads the first token, parses the whole text as an .OR. expression, then requires the end
    // token. So "a b" fails at 'b' rather than yielding the tree of a alone.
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
    // Every failing path has called error() first, so message_ and errorPos_ hold the first error.
    // For example, "a +" with a numeric field a ends with "unexpected end at column 4": the end
    // token sits one past the third character.
    Status fail() const
    {
        return Status::invalidArgument(
            "invalid expression '" + std::string(text_) + "': " + message_ + " at column " + std::to_string(errorPos_));
    }

    // Keeps only the first message and the column of tok_ at that moment, and ignores later calls
    // made while the failure unwinds. Callers that want the error to point at a name move tok_.pos
    // back first. Returns nullptr so grammar methods can write return error(...).
    std::nullptr_t error(const std::string& what)
    {
        if (message_.empty()) {
            message_ = what;
            errorPos_ = tok_.pos;
        }
        return nullptr;
    }

    // Prefix test at offset `at` that folds only the text side to upper case, so `word` must be
    // upper case; ".and." then matches ".AND.".
    static bool matchWord(std::string_view s, std::size_t at, std::string_view word)
    {
        if (at + word.size() > s.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(s[at + i])) != word[i])
                return false;
        return true;
    }

    // Skips white space, then reads one token at pos_ into tok_. The end of text is a token of
    // kind end, not a failure. It returns false only when no token can start there (an
    // unterminated quote, a stray '.', an unknown character), after recording that error.
    bool advance()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        tok_ = Token {};
        // The column is taken after the blanks, so it points at the token itself; at the end it is
        // one past the last character.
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
        // next is '\0' past the end, so the two-character operators and the ".5" test need no
        // bounds check of their own.
        const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        // Identifiers run over letters, digits and '_'. Whether one names a field or a function is
        // left to identifier(), which looks at the token after it.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            tok_.kind = Tok::ident;
            tok_.text = std::string(text_.substr(start, pos_ - start));
            return true;
        }
        // A number starts with a digit, or with '.' followed by a digit, so ".5" is a number while
        // ".T." goes on to the dotted words. A dot is taken into the number only when a digit
        // follows it. So "12.AND.x" reads 12 then .AND., and the dot of "12." is left to fail as a
        // stray '.'.
        if (std::isdigit(static_cast<unsigned char>(c))
            || (c == '.' && std::isdigit(static_cast<unsigned char>(next)))) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
            if (pos_ + 1 < text_.size() && text_[pos_] == '.'
                && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
                ++pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                    ++pos_;
            }
            tok_.kind = Tok::number;
            tok_.text = std::string(text_.substr(start, pos_ - start));
            tok_.number = val(tok_.text);
            return true;
        }
        // Either quote opens a string that runs to the next quote of the same kind, with no
        // escapes. A string cannot hold its own delimiter, but "it's" works in double quotes. The
        // token text is the content without quotes, so '' gives an empty, zero-width literal.
        if (c == '"' || c == '\'') {
            const std::size_t close = text_.find(c, pos_ + 1);
            // tok_.pos still marks the opening quote, so the error points there.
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
            // .T. and .Y. give the same true token, and .F. and .N. the same false one. No word
            // here is a prefix of another, so the order of the table does not change which one
            // matches.
            static constexpr Dotted kDotted[]
                = { { ".AND.", Tok::andOp }, { ".OR.", Tok::orOp }, { ".NOT.", Tok::notOp }, { ".T.", Tok::trueLit },
                      { ".F.", Tok::falseLit }, { ".Y.", Tok::trueLit }, { ".N.", Tok::falseLit } };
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
        // '=' is the loose equality and '==' the exact one. '#', '!=' and '<>' are all inequality,
        // and a lone '!' is negation.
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

    // The type check for .AND., .OR. and negation. It reports at the current token: the operator
    // when the left side is checked, or the token after the operand otherwise.
    bool expectLogical(const NodePtr& n, const char* what)
    {
        if (n->type() != ValueType::logical) {
            error(std::string(what) + " needs a logical operand");
            return false;
        }
        return true;
    }

    // Counts one level of nesting while it lives; past kMaxDepth the parse
    // fails.
    class Nesting {
    public:
        explicit Nesting(int& depth)
            : depth_(depth)
        {
            ++depth_;
        }
        ~Nesting() { --depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        // The constructor has already counted this level, hence the strict comparison.
        bool tooDeep() const { return depth_ > kMaxDepth; }

    private:
        int& depth_;
    };

    // The loosest level, and the one run(), parentheses and call arguments enter. That is why it
    // opens a Nesting level, so deep parentheses fail before the stack grows with them. The loop
    // is left-associative: "a .OR. b .OR. c" becomes AndOr(AndOr(a, b), c).
    NodePtr orExpr()
    {
        // The level closes when this method returns, so depth_ counts levels open at once, not
        // levels seen in total.
        const Nesting level(depth_);
        if (level.tooDeep())
            return error("nested more than " + std::to_string(kMaxDepth) + " levels deep");
        NodePtr left = andExpr();
        while (left && tok_.kind == Tok::orOp) {
            // Checking the left side before advance() makes its error point at the .OR. token
            // itself.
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

    // Prefix ! and .NOT. bind tighter than .AND. but looser than comparisons, so "!a = b" negates
    // the comparison. Repeated signs recurse, one Nesting level each, so "!!x" is
    // NotNode(NotNode(x)).
    NodePtr notExpr()
    {
        if (tok_.kind == Tok::bang || tok_.kind == Tok::notOp) {
            if (!advance())
                return nullptr;
            const Nesting level(depth_);
            if (level.tooDeep())
                return error("nested more than " + std::to_string(kMaxDepth) + " levels deep");
            NodePtr operand = notExpr();
            if (!operand || !expectLogical(operand, "negation"))
                return nullptr;
            return std::make_shared<NotNode>(operand);
        }
        return relation();
    }

    // At most one comparison. In "a = b = c" the second '=' is left unread, and run() rejects it
    // as unexpected.
    NodePtr relation()
    {
        NodePtr left = additive();
        if (!left || tok_.kind != Tok::cmp)
            return left;
        // Copied because advance() overwrites tok_.
        const Token op = tok_;
        if (!advance())
            return nullptr;
        NodePtr right = additive();
        if (!right)
            return nullptr;
        // Character and date operands may be compared with each other, since both are written as
        // text; a date field can be compared with a text literal in its YYYYMMDD form.
        const auto textLike = [](ValueType t) { return t == ValueType::character || t == ValueType::date; };
        const bool sameKind = left->type() == right->type() || (textLike(left->type()) && textLike(right->type()));
        if (!sameKind)
            return error("'" + op.text + "' compares values of different types");
        // Logicals allow only =, == and the inequalities; ordering them is refused.
        if (left->type() == ValueType::logical && op.cmp != CmpOp::eq && op.cmp != CmpOp::exactEq
            && op.cmp != CmpOp::ne)
            return error("logical values can only be compared for equality");
        return std::make_shared<Compare>(op.cmp, left, right);
    }

    // Left-associative: "a - b - c" is (a - b) - c. '+' of two texts builds a Concat whose width
    // is the sum, so upper(name) + str(n, 5) with a 10-wide name is 15 wide. '-' of texts, and any
    // mix of types, is refused.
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
            // Only character operands concatenate; a date added to text falls to the error branch.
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

    // Signs bind tighter than + and -, so "-a + b" is (-a) + b. Repeated signs recurse, one
    // Nesting level each: "--5" is Negate(Negate(5)). A '+' sign only checks that its operand is
    // numeric and returns it as it is.
    NodePtr unary()
    {
        if (tok_.kind == Tok::minus || tok_.kind == Tok::plus) {
            const bool negate = tok_.kind == Tok::minus;
            if (!advance())
                return nullptr;
            const Nesting level(depth_);
            if (level.tooDeep())
                return error("nested more than " + std::to_string(kMaxDepth) + " levels deep");
            NodePtr operand = unary();
            if (!operand)
                return nullptr;
            if (operand->type() != ValueType::numeric)
                return error("a sign needs a number");
            return negate ? std::make_shared<Negate>(operand) : operand;
        }
        return primary();
    }

    // Each literal's node is built from tok_ before advance() replaces it. A parenthesis restarts
    // at the loosest level through orExpr(), which also counts a nesting level.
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

    // A name followed by '(' is a call; otherwise it must be a field of layout_. Since tok_
    // already holds the following token, errors move its column back to the name.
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
            // Character fields take their width from the layout, so text built from them has a
            // fixed length. Dates are always 8 bytes and logicals 1.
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
        // Entered with tok_ on '('. An empty list "()" gives no arguments. Each argument is a full
        // .OR. expression, so str(a + b, 5) is allowed. A trailing comma, as in "f(a,)", fails
        // with "unexpected ')'".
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
        // Only a bare number literal passes. In str(n, 2 + 3) the argument is an Arithmetic node,
        // and in str(n, -2) a Negate node, so both fail here.
        const auto* lit = dynamic_cast<const NumberLiteral*>(n.get());
        if (!lit) {
            error("str() needs a constant width and decimals");
            return false;
        }
        const double v = lit->value();
        // Whole numbers from 0 to 255 pass: 5.0 gives 5, while 5.5 and 256 fail.
        if (v < 0 || v > 255 || v != std::floor(v)) {
            error("str() width out of range");
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }

    // The name is folded to upper case, so "upper", "Upper" and "UPPER" all match. The arguments
    // are parsed before the name is looked up, so an unknown function with a bad argument reports
    // the argument's error.
    NodePtr call(const Token& name)
    {
        std::string fn;
        for (char c : name.text)
            fn += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::vector<NodePtr> args;
        if (!arguments(args))
            return nullptr;
        // lo and hi bound the count of arguments. This and argType point their errors at the
        // function name.
        const auto arity = [&](std::size_t lo, std::size_t hi) {
            if (args.size() < lo || args.size() > hi) {
                tok_.pos = name.pos;
                error(name.text + "() takes "
                    + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi))
                    + " arguments");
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
            // With defaults, str(n) is 10 wide with no decimals; str(n, 6, 2) is 6 wide. A width
            // of 0 passes constantInt and is refused only here.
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
        // Any type is accepted; EmptyNode decides emptiness by the argument's type.
        if (fn == "EMPTY") {
            if (!arity(1, 1))
                return nullptr;
            return std::make_shared<EmptyNode>(args[0]);
        }
        // Takes no arguments and reads the record's deletion flag, not a field.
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
    int depth_ = 0; // levels of nesting open (Nesting)
};

} // namespace

// Each call builds a fresh Parser, so nothing carries over from one expression to the next.
Result<NodePtr> parseTree(std::string_view text, const RecordLayout& layout)
{
    Parser parser(text, layout);
    return parser.run();
}

} // namespace dbf::expr_detail
