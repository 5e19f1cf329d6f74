// The faces the reports are stored with ("Courier New", "Arial", "Times New
// Roman") are often missing on Linux. Each has installed stand-ins with the
// same letter widths, so a report keeps its layout: its columns, measured in
// letters, are as wide as where it was set up.
//
// The stand-ins are registered once as Qt font substitutions, so every font
// made from a stored face (the report's, the preview's, the PDF's) prints in
// the first one installed. The stored face itself is kept: the settings
// still name it, and a machine that has it prints with it.
#pragma once

#include <QString>
#include <QStringList>

namespace reports {

// The metric-compatible stand-ins of a face, best first; empty for a face
// without any.
QStringList metricSubstitutes(const QString& face);

// Registers the stand-ins of every face that has them with QFont (once; any
// later call does nothing).
void installFontSubstitutes();

// The faces a font list offers: the installed families, plus each of
// `chosen` that is not installed, so the list shows the face a report uses;
// sorted case-insensitively, without repeats.
QStringList offeredFaces(const QStringList& installed, const QStringList& chosen);

} // namespace reports
