// Texts without what trails them: the padding of a fixed-width field, or
// any white space.
#pragma once

#include <QString>

namespace kit {

// Without the trailing spaces a fixed-width field is padded with; other
// white space is the text's own and stays.
inline QString withoutPadding(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

// Without any trailing white space (spaces, tabs, line ends).
inline QString withoutTrailingSpace(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace())
        --n;
    return text.left(n);
}

} // namespace kit
