// Report line blocks: measuring and writing the title, header and footer.
#include "platform/kit/reportline.h"

#include "platform/kit/trim.h"

namespace kit {

LineText fixedText(const QString& text)
{
    // The lambda keeps its own copy of the text and ignores the report state, so the line gives
    // the same text on every page.
    return [text](const ReportState&) { return text; };
}

TRLine::TRLine(std::vector<LineText> lines, int align)
    : aLine(std::move(lines))
{
    // An alignment outside 1 to 3 becomes left, so say() only ever meets the three values of
    // Align.
    if (align < Left || align > Centre)
        align = Left;
    aFont.assign(aLine.size(), 1);
    aAlign.assign(aLine.size(), align);
}

void TRLine::setFont(int line, int fontNo)
{
    if (line >= 1 && line <= lineCount())
        aFont[size_t(line - 1)] = fontNo;
}

// Only the first line decides: a block whose first line is empty is skipped whole, even when later
// lines have text.
bool TRLine::isEmpty(const ReportState& state) const { return aLine.empty() || !aLine[0] || aLine[0](state).isEmpty(); }

void TRLine::stabilize(const ReportSurface& report)
{
    nHeight = 0;
    nWidth = 0;
    // Height and width are zeroed first, so an empty block takes no room. Otherwise the height is
    // the sum of each line's font height, and the width is the widest line after trailing spaces
    // are cut, measured in that line's font.
    if (isEmpty(report))
        return;
    for (size_t i = 0; i < aLine.size(); ++i) {
        const QFont& f = report.font(aFont[i]);
        nHeight += report.oDevice->textHeight(f);
        const QString text = aLine[i] ? kit::withoutTrailingSpace(aLine[i](report)) : QString();
        nWidth = std::max(nWidth, report.oDevice->textWidth(text, f));
    }
}

void TRLine::say(ReportSurface& report, int row) const
{
    if (isEmpty(report))
        return;
    TPrinter& dev = *report.oDevice;
    for (size_t i = 0; i < aLine.size(); ++i) {
        const QFont& f = report.font(aFont[i]);
        const QString text = aLine[i] ? kit::withoutTrailingSpace(aLine[i](report)) : QString();
        const auto align = aAlign[i] == Right ? TPrinter::Right
            : aAlign[i] == Centre             ? TPrinter::Centre
                                              : TPrinter::Left;
        // Each line is laid over the whole report width from the margin, so right and centre
        // alignment are against nRptWidth. The row then moves down by that line's font height:
        // lines in 12 and 16 pixel fonts starting at 100 land at 100 and 112.
        dev.say(row, report.nMargin, text, f, report.textColour(aFont[i]), report.nRptWidth, align);
        row += dev.textHeight(f);
    }
}

} // namespace kit
