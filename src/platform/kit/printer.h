// The printer device (`TPrinter`'s role): one document of pages with a fixed
// geometry — paper, printable area, resolution, orientation and document
// name — on which the report engine draws in device pixels.
//
// Pages are never drawn straight onto a printer. Each page is recorded as a
// display list (pagerecord.h) in pixels of the printable area, and the same
// list is replayed 1:1 to the preview, to a printer and to a PDF file, so the
// three can never disagree about what a page holds. Finished pages go to a
// spool file, so the memory a device takes does not grow with its pages.
//
// A device is made for the system's default printer, without a choice
// dialog. A job for a CUPS queue is written as a PDF file and handed to the
// spooler (printjob.h), which is then followed: a queue that is
// stopped or refuses jobs, a job the spooler does not take, and a job that
// is stopped, cancelled or aborted all count as not printed (see
// printPages). When the system has no printer, a device for the screen becomes a
// virtual A4 page (600 pixels per inch, a sixth of an inch the printer cannot
// reach on each side), so preview and PDF always work; a device for printing
// then has no device context (hasDC() is false) and says so to whoever
// checks. A text-file device lays pages out in character cells and writes
// them to a file when it ends (textfile.h).
//
// Thread-safety: none; used from the GUI thread only.
#pragma once

#include "platform/kit/pagerecord.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPen>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace kit {

// Opens the printer that printing goes to, or returns nullptr when there is
// none. The default asks Qt for the system's default printer; tests install
// one that prints into a PDF file, or one that says there is no printer.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
// Installs the factory used from now on; an empty function restores the
// system default. Returns the previous one (empty for the default).
PrinterFactory setPrinterFactory(PrinterFactory factory);
// The printer printing goes to (the system's default, else the one the user
// picks among the installed ones: printerchoice.h), or nullptr when there
// is none or the user picked none.
std::unique_ptr<QPrinter> openDefaultPrinter();

class TPrinter {
public:
    enum class Output {
        Printer, // pages go to the printer when the document ends
        Preview, // pages are kept for the preview (and the PDF)
        TextFile, // pages are written to a text file when the document ends
    };

    // Alignment of say() within its width.
    enum Align { Left = 1, Right = 2, Centre = 3 };

    // The default printer for `output` (Printer or Preview). With no printer a
    // preview device is a virtual A4 page, and a printing device has no
    // device context. Never returns nullptr.
    static std::shared_ptr<TPrinter> open(Output output, const QString& document);
    // A virtual A4 page, as used when the system has no printer.
    static std::shared_ptr<TPrinter> virtualA4(Output output, const QString& document);
    // A text file: one cell per character, 66 lines a page; written by End().
    static std::shared_ptr<TPrinter> textFile(const QString& path, const QString& document);
    // A device of a given layout and resolution with no printer behind it
    // (for tests that need an unusual page).
    static std::shared_ptr<TPrinter> withLayout(
        Output output, const QPageLayout& layout, int dpiX, int dpiY, const QString& document);

    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // False when there is nothing to draw on: no printer for a printing
    // device, or a resolution of 0 (such a device is refused, never divided
    // by).
    bool hasDC() const { return dc_; }
    Output output() const { return output_; }
    bool isPreview() const { return output_ == Output::Preview; }
    bool isTextFile() const { return output_ == Output::TextFile; }
    // True when a real printer stands behind the device.
    bool canPrint() const { return printer_ != nullptr; }

    const QString& cDocument() const { return document_; }
    void setDocument(const QString& name) { document_ = name; }

    // The preview of this device keeps the caller waiting until it closes.
    bool lPrvModal = false;

    // Printable area in pixels, and in millimetres.
    int nHorzRes() const { return printable_.width(); }
    int nVertRes() const { return printable_.height(); }
    int nHorzSize() const;
    int nVertSize() const;
    // Pixels per inch.
    int nLogPixX() const { return dpiX_; }
    int nLogPixY() const { return dpiY_; }
    // The whole sheet and the printable area within it, in pixels.
    QSize paperSize() const { return paper_; }
    QRect printableRect() const { return printable_; }

    // 1 portrait, 2 landscape.
    int orientation() const { return landscape_ ? 2 : 1; }
    void setLandscape() { setOrientation(true); }
    void setPortrait() { setOrientation(false); }

    // A text-file page is as wide as the report asks (in characters).
    void setTextPageWidth(int characters);

    // Pixels of a length in inches or centimetres on each axis (truncated).
    int inchToPixX(double inches) const { return static_cast<int>(inches * dpiX_); }
    int inchToPixY(double inches) const { return static_cast<int>(inches * dpiY_); }
    int cmToPixX(double cm) const { return inchToPixX(cm / 2.54); }
    int cmToPixY(double cm) const { return inchToPixY(cm / 2.54); }

    // A device font for a font given in points: the same face and attributes,
    // sized in device pixels (points times pixels per inch / 72, truncated,
    // at least 1) and measured without hinting, so measuring and drawing agree
    // on every device.
    QFont deviceFont(const QFont& pointFont) const;

    // Measuring in device pixels: a text's advance, a font's line height and
    // its ascent. On a text file a character is one cell and a line one row.
    int textWidth(const QString& text, const QFont& font) const;
    int textHeight(const QFont& font) const;
    int textAscent(const QFont& font) const;
    // True when `text` fits in `width` pixels whatever its letters (its
    // length times the font's widest letter), without measuring it.
    bool surelyFits(const QString& text, const QFont& font, int width) const;
    // The leading characters of `text` that fit in `width` pixels.
    QString fitText(const QString& text, const QFont& font, int width) const;

    // The fonts the recorded pages use, by the index a Text operation keeps.
    const QFont& font(int index) const { return fonts_[size_t(index)].font; }
    // The fonts by index, as the page records name them.
    std::vector<QFont> fontTable() const;

    // Pages. startPage() ends an open page first; drawing with no open page
    // is ignored.
    void startPage();
    void endPage();
    bool pageOpen() const { return pageOpen_; }
    // The pages recorded (`aMeta`), the open one included.
    int pageCount() const { return spool_.size() + (pageOpen_ ? 1 : 0); }
    // The pages ended so far.
    int pagesDone() const { return spool_.size(); }
    // Page `index` (0-based) as recorded, the open page included; an empty
    // page out of range or after End().
    std::shared_ptr<const PageRecord> page(int index) const;

    // Drawing on the open page, in pixels of the printable area.
    // say(): `text` with its line box's top left at (row, col), or aligned
    // within `width` pixels from col (Right, Centre).
    void say(int row, int col, const QString& text, const QFont& font, const QColor& colour = Qt::black, int width = 0,
        Align align = Left);
    void line(int top, int left, int bottom, int right, const QPen& pen);
    void box(int top, int left, int bottom, int right, const QPen& pen);
    void fillRect(const QRect& rect, const QColor& colour);
    void image(const QRect& target, const QImage& image);
    void setClip(const QRect& rect);
    void clearClip();

    // Ends the document. A printing device sends its pages to the printer
    // (false when the printer refused the job); a preview device releases
    // its pages; a text-file device writes its file (false when it could not).
    // Calling it again does nothing and returns true.
    bool End();
    bool ended() const { return ended_; }

    // Prints the recorded pages numbered in `pages` (1-based, in the order
    // given) on the printer the device was made for, each played over the
    // whole printable area. False when there is no printer or it refused the
    // job; printError() then says why (in English, for logs and tests).
    //
    // On a CUPS queue, true means the spooler took the job and, within
    // kJobFollowMs, either finished it or still holds it pending with the
    // queue running (a long queue is not a failure). False means nothing
    // will come out: the queue was stopped or not accepting jobs before the
    // job was sent, the spooler refused it, or the job ended stopped,
    // cancelled or aborted; a job left waiting on a queue that stopped is
    // cancelled, so that it cannot come out later unannounced. While it
    // follows the job the device lets window messages through, but not the
    // user's input.
    bool printPages(const std::vector<int>& pages) const;
    const QString& printError() const { return printError_; }

    // How long a job handed to a CUPS queue is followed, in milliseconds.
    static constexpr int kJobFollowMs = 30000;

    // Draws page `index` (0-based) scaled into `target` (the printable area's
    // rectangle on the painter's device).
    void replay(int index, QPainter& painter, const QRectF& target) const;

private:
    TPrinter(Output output, const QString& document);
    void adoptLayout(const QPageLayout& layout, int dpiX, int dpiY);
    void setOrientation(bool landscape);
    bool writeTextFile() const;
    // Draws the pages on a painter already begun on `device`.
    bool paintPages(QPainter& painter, QPagedPaintDevice& device, const std::vector<int>& pages) const;
    bool printThroughCups(const std::vector<int>& pages) const;
    // The font table entry of a font (added on first use), with its metrics
    // measured once: pages draw thousands of texts in a handful of fonts.
    struct FontEntry {
        QFont font;
        QFontMetricsF metrics;
        int height;
        int ascent;
        qreal maxWidth;
    };
    int fontIndex(const QFont& font) const;

    Output output_;
    QString document_;
    bool dc_ = false;
    bool landscape_ = false;
    int dpiX_ = 0;
    int dpiY_ = 0;
    QPageLayout layout_;
    QSize paper_;
    QRect printable_;
    std::unique_ptr<QPrinter> printer_;
    QString textPath_;
    PageSpool spool_;
    std::shared_ptr<PageRecord> open_; // the page being drawn
    mutable std::vector<FontEntry> fonts_;
    mutable int lastFont_ = -1;
    bool pageOpen_ = false;
    bool ended_ = false;
    mutable QString printError_;
};

} // namespace kit
