// Report groups: the key a group started on, its count and its totals.
#include "platform/kit/reportgroup.h"

namespace kit {

void TRGroup::reset(int columns)
{
    cValue = key();
    nCounter = 0;
    aTotal.assign(static_cast<size_t>(std::max(columns, 0)), 0.0);
    lNeedStart = true;
}

bool TRGroup::changed() const { return key() != cValue; }

void TRGroup::addTotal(int column, double value)
{
    if (column >= 1 && static_cast<size_t>(column) <= aTotal.size())
        aTotal[size_t(column - 1)] += value;
}

double TRGroup::total(int column) const
{
    return column >= 1 && static_cast<size_t>(column) <= aTotal.size() ? aTotal[size_t(column - 1)] : 0.0;
}

} // namespace kit
