// What a report's columns, line blocks and groups see of the report that
// holds them: its device, its fonts, colours and pens scaled to the device,
// where it stands on the page and how far it has got.
//
// The report engine derives from this, so the parts of a report draw through
// the same members the engine keeps, numbered from 1 as the callers number
// fonts and pens. A number out of range counts as 1.
#pragma once

#include "platform/kit/printer.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <memory>
#include <vector>

namespace kit {

// How far a report has got, for the texts of its lines ("Página.:   3").
struct ReportState {
    int nPage = 0; // the current page number
    long nCounter = 0; // records passed that met the record condition
};

class ReportSurface : public ReportState {
public:
    std::shared_ptr<TPrinter> oDevice;
    std::vector<QFont> aFont; // the report's fonts, scaled to the device
    std::vector<QColor> aClrText; // text colour per font
    std::vector<QPen> aPen; // the report's pens, scaled to the device
    int nMargin = 0; // the report's left edge, in pixels
    int nRptWidth = 0; // the report's width, in pixels
    int nSeparator = 0; // the gap between columns, in pixels

    // Font, colour and pen by number (1-based; out of range counts as 1).
    // REQUIRES: aFont and aPen are not empty (the engine always fills them).
    const QFont& font(int n) const { return aFont[index(n, aFont.size())]; }
    QColor textColour(int n) const
    {
        const size_t i = index(n, aFont.size());
        return i < aClrText.size() ? aClrText[i] : QColor(Qt::black);
    }
    const QPen& pen(int n) const { return aPen[index(n, aPen.size())]; }
    int fontCount() const { return static_cast<int>(aFont.size()); }

private:
    static size_t index(int n, size_t size) { return n >= 1 && static_cast<size_t>(n) <= size ? size_t(n - 1) : 0; }
};

} // namespace kit
