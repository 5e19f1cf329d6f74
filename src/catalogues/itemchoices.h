// Values an item chooses from a fixed list (a video's support, its rating, a
// program's environment): the list's texts in their order, a stored value read
// back as a position of that list, and the position turned back into a text.
//
// Stored values come from the tables, which older versions, other xBase tools
// or a hand edit may have filled with anything the field holds. Every lookup
// here therefore answers "no choice" (position 0, an empty text) for a value
// outside its list instead of reaching past the list's end; what a form does
// with "no choice" (show no radio button, keep the stored text) is its own
// affair.
//
// Plain functions without shared state: safe from any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace itemchoices {

// The position (1 to `count`) that a stored number names: 0 when it is not a
// whole number from 1 to `count` (0 itself, negative, fractional, too large,
// not a number).
int positionOf(double stored, int count);

// The text at `position` (1-based) of `texts`; empty for any position outside
// the list (0 included).
QString textAt(const QStringList& texts, int position);

// The text of a stored number: textAt(texts, positionOf(stored, texts.size())).
QString textOf(const QStringList& texts, double stored);

// The position (1-based) of the first text of `texts` that begins with the
// stored text without its leading and trailing blanks, compared as stored
// (case matters); an empty stored text therefore names the first text. 0
// when none begins with it.
int positionByPrefix(const QStringList& texts, const QString& stored);

// The position (1-based) of the text of `texts` equal to the stored text
// without its trailing blanks; 0 when none is.
int positionOfText(const QStringList& texts, const QString& stored);

} // namespace itemchoices
