// What the videos form (itemform/catalogueforms.h) has of its own beyond
// the shared catalogue form: the people by role, the support and rating
// chosen from fixed lists, and the running-time fields whose end is worked
// out from the start and the duration.
//
// Values read from the table that lie outside their fixed lists select no
// radio button: a support outside 1 to 5 is saved as 0 (none) unless the user
// picks one; a rating that begins none of the five texts is kept as it was
// stored unless the user picks one. A reference field checks its name only
// when the user changed it, so a name of older data that its list lacks
// neither holds the focus in its field nor stops "&Aceptar".
#pragma once

#include <QString>
#include <optional>

// The end of a tape position worked out from its start and the duration,
// each read as a number as xBase reads one (a text that is no number counts
// as 0), written without blanks with as many decimals as the more precise of
// the two. Nothing when the result is wider than `width` characters.
std::optional<QString> runningEnd(const QString& start, const QString& duration, int width);
