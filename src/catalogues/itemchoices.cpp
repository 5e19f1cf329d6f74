/*
 * Maps stored values to 1-based positions in a list of texts and back, answering 0 or an empty
 * text for anything outside the list.
 */
#include "catalogues/itemchoices.h"

#include "platform/kit/trim.h"

#include <cmath>

namespace itemchoices {

// With count 5: 3.0 gives 3, while 2.5, 0, 6 and NaN give 0 (NaN fails both comparisons).
int positionOf(double stored, int count)
{
    // Compared as doubles first: a NaN, an infinity or a huge value never
    // reaches the conversion to int.
    if (!(stored >= 1) || !(stored <= count) || std::floor(stored) != stored)
        return 0;
    return static_cast<int>(stored);
}

QString textAt(const QStringList& texts, int position)
{
    if (position < 1 || position > texts.size())
        return {};
    return texts.at(position - 1);
}

QString textOf(const QStringList& texts, double stored)
{
    return textAt(texts, positionOf(stored, static_cast<int>(texts.size())));
}

// For {"web", "ftp"}, a stored " f " trims to "f" and gives 2, and "w" gives 1.
int positionByPrefix(const QStringList& texts, const QString& stored)
{
    const QString wanted = stored.trimmed();
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts.at(i).startsWith(wanted))
            return static_cast<int>(i + 1);
    return 0;
}

// Only trailing blanks go: "ftp   " matches, " ftp" does not.
int positionOfText(const QStringList& texts, const QString& stored)
{
    const QString wanted = kit::withoutTrailingSpace(stored);
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts.at(i) == wanted)
            return static_cast<int>(i + 1);
    return 0;
}

} // namespace itemchoices
