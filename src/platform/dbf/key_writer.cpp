// KeyWriter (see expr.h): an expression's text parts made into steps that
// copy record bytes through a byte map, for writing index keys in one pass.
#include "platform/dbf/codepage.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/expr_tree.h"

#include <cstring>

namespace dbf {

using expr_detail::Concat;
using expr_detail::DtosNode;
using expr_detail::FieldNode;
using expr_detail::NodePtr;
using expr_detail::StringLiteral;
using expr_detail::UpperNode;

KeyWriter::KeyWriter(const Expression& expression, const unsigned char* map)
    : width_(expression.width())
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
            if (w > 0) // an empty literal: out may be no buffer at all
                std::memcpy(out, step.literal.data(), w);
        }
        out += w;
    }
}

} // namespace dbf
