// Expression (see expr.h): parsing hands the text to the parser
// (expr_parser.h), evaluation walks the tree it built (expr_tree.h).
#include "platform/dbf/expr.h"

#include "platform/dbf/expr_parser.h"
#include "platform/dbf/expr_tree.h"

#include <algorithm>
#include <cctype>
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

Result<Expression> Expression::parse(std::string_view text, const RecordLayout& layout)
{
    Result<expr_detail::NodePtr> root = expr_detail::parseTree(text, layout);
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

bool Expression::requiresNotDeleted() const
{
    return root_->type() == ValueType::logical && expr_detail::excludesDeleted(*root_);
}

std::vector<int> Expression::fields() const
{
    std::vector<int> out;
    if (root_)
        root_->fields(out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace dbf
