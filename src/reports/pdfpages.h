// The PDF file of a recorded report, written page by page by the program
// itself rather than through a painter.
//
// A long list is tens of thousands of pages of short texts in a handful of
// fonts. A painter hands every letter to the PDF engine as a glyph placed
// on its own, which makes each page several times larger than its text and
// took most of the time of writing it. Here each text of a page becomes one
// string of glyphs placed once, in fonts embedded as subsets of their
// TrueType outlines, with the letters behind the glyphs (so the text can
// still be searched and copied). Lines, boxes, fills, pictures and clipping
// are drawn as the preview draws them.
//
// The file is written as the pages come: only the places of the objects
// written and the glyphs used are kept, so memory does not grow with the
// pages. Fonts without TrueType outlines, and fonts drawn with more than
// their face's glyphs and lines (spaced out, or a bold or slant Qt makes up
// for a family without that face) are not written this way (canEmbed); a
// text in such a font first used once the file was started, or with a
// letter its font lacks, is drawn as the outlines Qt makes of it (the
// system's fallback font included).
#pragma once

#include <QString>
#include <memory>

class QFont;
class QIODevice;
class QRawFont;

namespace kit {
class PageRecord;
class TPrinter;
} // namespace kit

namespace reports {

class PdfPages {
public:
    // True when every font the device has used so far can be written as
    // its embedded glyphs.
    static bool canEmbed(const kit::TPrinter& device);
    // True when the glyphs of `raw` (the face `font` is drawn in), one
    // after another, are all that `font` draws: no lines drawn with the
    // text, no spacing added, no bold or slant made up for a family that
    // lacks that face.
    static bool drawsPlainGlyphs(const QFont& font, const QRawFont& raw);

    // Starts the file on `out`; each page is a sheet of the device's paper
    // with its printable area at its place.
    PdfPages(QIODevice& out, const kit::TPrinter& device, const QString& title, const QString& creator);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    // Writes one page; false once the device refused a write.
    bool addPage(const kit::PageRecord& page);
    // Writes the fonts, the page tree and the cross-reference table; false
    // when a write failed.
    bool finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace reports
