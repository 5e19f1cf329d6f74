// Report line blocks (`TRLine`): the title, header and footer of a report, a
// block of text lines each with its font and alignment (1 left, 2 right,
// 3 centred over the report's width).
//
// Texts are computed when the block is written, so a footer can show the
// page it stands on. A block whose first line gives the empty text is
// neither written nor given any height; callers begin a block with a line
// holding a single blank to have it printed.
#pragma once

#include "platform/kit/reportsurface.h"

#include <QString>
#include <functional>
#include <vector>

namespace kit {

using LineText = std::function<QString(const ReportState&)>;

// A line that always gives the same text.
LineText fixedText(const QString& text);

class TRLine {
public:
    enum Align { Left = 1, Right = 2, Centre = 3 };

    // Every line in font 1 with the block's alignment.
    TRLine(std::vector<LineText> lines, int align);

    int lineCount() const { return static_cast<int>(aLine.size()); }
    // Sets the font of line n (1-based); ignored out of range.
    void setFont(int line, int fontNo);

    // Computes the block's height and width on the report's device.
    void stabilize(const ReportSurface& report);
    int nHeight = 0;
    int nWidth = 0;
    int nRow = 0; // where the report placed it

    // True when the first line gives the empty text (nothing to write).
    bool isEmpty(const ReportState& state) const;

    // Writes the block with its top at `row`, from the report's left edge.
    void say(ReportSurface& report, int row) const;

private:
    std::vector<LineText> aLine;
    std::vector<int> aFont;
    std::vector<int> aAlign;
};

} // namespace kit
