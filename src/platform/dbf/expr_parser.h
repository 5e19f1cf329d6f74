// Parsing of key and FOR expressions into their tree (see expr_parser.cpp for
// the grammar). Used by Expression::parse; callers use Expression.
#pragma once

#include "platform/dbf/expr.h"
#include "platform/dbf/status.h"

#include <memory>
#include <string_view>

namespace dbf::expr_detail {

class Node;

// The tree of `text` read against the fields of `layout`; on failure an
// invalidArgument status whose message quotes the expression.
Result<std::shared_ptr<const Node>> parseTree(std::string_view text, const RecordLayout& layout);

} // namespace dbf::expr_detail
