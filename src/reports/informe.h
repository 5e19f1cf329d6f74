// The report dialog (`TInforme`): the one dialog through which every window
// of the program prints its lists. The caller hands it the columns it offers
// (six parallel lists: field, title, width, shown, picture, total) and a
// report key ("LI", "AULI", "AGP" ...); the dialog lets the user choose the
// report kind (page 1, the caller's own page "INFORME1" + key), hide, show,
// move, resize and total the columns (page 2), write two title lines and
// choose three fonts (page 3) and name the PDF file (page 4); then it builds
// the report on the report engine over the caller's work area.
//
// The choices are remembered per report key in section `Report` of the
// settings file, read when the dialog is made and written by End():
//
//   <key>Report   per column "field:title:ww:S|N:picture:S|N;" (ww: width,
//                 two characters, right-aligned)
//   <key>RptFont  "face:size:style;" for title, subtitle and columns
//   <key>Radio    the report kind, "1" when absent
//   <key>Titulo1, <key>Titulo2   the title lines
//   <key>PdfFile  the PDF name, "listado.pdf" when absent
//
// Stored settings are outside input (a hand-edited file): columns naming a
// field the caller does not offer, or one named twice, are dropped; columns
// missing from the stored value come back at the end with the caller's
// defaults; widths outside 1..99 and empty pictures take the caller's; a
// report kind the first page does not have, or has disabled, falls back to
// the first enabled kind; at least one column is always shown.
//
// The life of one dialog, as every print command drives it: New, Dialog, the
// caller's redefinition of page 1 (oRadio and its selection controls),
// Folders, Activate; when accepted, the caller positions its work area and
// calls Report and runs oReport; then End. A cancelled dialog writes nothing.
//
// Thread-safety: none; GUI thread only.
#pragma once

#include "reports/report.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kit {
class TButton;
class TCheckBox;
class TComboBox;
class TDialog;
class TFolder;
class TGet;
class TRadMenu;
class TSay;
class TXBrowse;
class ArrayRowSource;
} // namespace kit

namespace reports {

class RecordSource;

// The six column lists, parallel: element n of each describes column n.
struct ReportColumns {
    QStringList aCampos; // field names
    QStringList aTitulos; // titles
    QList<int> aWidth; // widths in characters, 1 to 99
    QList<bool> aShow; // printed
    QStringList aPicture; // display picture, "NO" for none, or a computed-column code
    QList<bool> aTotal; // totalled

    int size() const { return static_cast<int>(aCampos.size()); }
    // One column appended to every list.
    void add(const QString& field, const QString& title, int width, const QString& picture = QStringLiteral("NO"),
        bool total = false, bool shown = true);
    // Exchanges columns a and b (1-based) in every list; nothing when either
    // is out of range.
    void swap(int a, int b);
};

// The width in characters that a list's columns, with a gap of one
// character between each two, may take by default: an A4 page in landscape
// in the default font (Courier New 10, twelve characters to the inch), with
// room left for a printer's unprintable edges.
inline constexpr int kDefaultListChars = 130;
// The caller's columns as a first use shows them, narrowed to `chars`:
// shown columns are hidden from the last one back, first those without a
// total, then totalled ones, until the rest fit (the user may show them
// again). The first shown column always stays.
ReportColumns fitDefaultColumns(ReportColumns columns, int chars = kDefaultListChars);
// The width in characters of the shown columns with their gaps.
int shownWidth(const ReportColumns& columns);

// The stored column value of `columns`, in their order ("LICODIGO:Código:10:S:NO:N;...").
QString formatReportColumns(const ReportColumns& columns);
// The caller's columns overwritten by a stored value, mended as the header
// says. An empty stored value gives the caller's columns unchanged.
ReportColumns mendReportColumns(const ReportColumns& caller, const QString& stored);

// One font choice: face, size in points (as text, "10"), style ("Normal",
// "Negrita", "Cursiva", "Negrita Cursiva").
struct FontChoice {
    QString face = QStringLiteral("Courier New");
    QString size = QStringLiteral("10");
    QString style = QStringLiteral("Normal");
};
QString formatReportFonts(const std::array<FontChoice, 3>& fonts);
// Three choices from a stored value; a missing or unreadable part keeps the
// default ("Courier New", "10", "Normal").
std::array<FontChoice, 3> parseReportFonts(const QString& stored);
// The font of a choice: bold when the style holds "Negrita", italic when it
// holds "Cursiva"; a size that is not a number from 1 to 999 gives 10.
QFont reportFont(const FontChoice& choice);

// The dialog's caption for a report key; an empty text for an unknown key.
QString informeCaption(const QString& key);

// A computed-column code ("SO01" ...) and what it shows.
struct ComputedColumn {
    QString code;
    QString title;
    QString field; // the numeric (or logical) field it reads
    QStringList names; // the text of values 1, 2, ...; empty for a yes/no value
    // 0 reads as the first name: a value stored before the field was
    // filled in, which the windows show as their first choice.
    bool zeroIsFirst = false;
};
// The code's description, or nothing for a picture that is not a code.
std::optional<ComputedColumn> computedColumn(const QString& picture);
// The text of a computed column for the current record of `source`: empty
// at the end of the records, and for a value outside the ones listed.
QString computedValue(const ComputedColumn& column, const RecordSource& source);

// `PDFFILEVALID`: the name without trailing blanks, with ".pdf" appended
// unless it already ends in ".pdf" in any case.
QString PDFFILEVALID(const QString& name);

class TInforme {
public:
    // Where the report goes.
    enum Device {
        NoDevice = 0, // no choice yet
        Preview = 1, // "&Previsualizar"
        Printer = 2, // "&Imprimir"
        TextFile = 3, // a text file named by cTextFile
        PdfFile = 4, // straight to cPdfFile in the PDF folder, without the preview
    };

    // `New`: keeps the caller's columns (those that fit the page shown:
    // fitDefaultColumns; replaced by the stored choices of `key`, mended),
    // reads the other settings of the key and sets the defaults. `fontNames` (tests) stands for the installed font
    // list.
    static std::unique_ptr<TInforme> New(
        ReportColumns columns, const QString& key, std::optional<QStringList> fontNames = {});
    ~TInforme();
    TInforme(const TInforme&) = delete;
    TInforme& operator=(const TInforme&) = delete;

    // `Dialog`: the dialog "INFORME" with the folder of four pages.
    void Dialog();
    // `Folders`: the controls of pages 2 to 4 and the three buttons. The
    // report kind read from the settings is brought within page 1's enabled
    // kinds here, so the caller redefines page 1 first.
    void Folders();
    // `Activate`: shows the dialog; true when closed with "&Previsualizar" or
    // "&Imprimir".
    bool Activate();
    // `Report`: builds the report over `source` (the work area positioned on
    // the first record of the chosen order and scope) and leaves it in
    // oReport, not yet run. Nothing is made for NoDevice.
    void Report(RecordSource& source, bool summary = false);
    // The set-up every report of the dialog shares (the lists, and the
    // record cards and loan receipts built on the engine directly): the four
    // title lines, the header with the product name, the footer with the
    // date and page, the three fonts (columns, subtitle, title) and the
    // device chosen.
    ReportSetup reportSetup(RecordSource* source) const;
    // What ReportEnd does to a report that could be created: title rules,
    // the title lines' fonts, no margins, a modal preview, and for the
    // PdfFile device the PDF written in place of the preview.
    void finishReport(TReport& report);
    // `ReportEnd`: the closing half of Report on its own.
    void ReportEnd();
    // Runs oReport with the closing line "<closing><count>" (nothing when
    // `closing` is empty). With the PdfFile device the pages are written to
    // the PDF folder instead of the preview; pdfWritten tells the outcome.
    void run(const QString& closing);
    // `End`: releases the report fonts and writes the settings (the titles
    // only when `saveTitles`).
    void End(bool saveTitles = true);

    // The caller's page 1, once Dialog has run.
    QWidget* firstPage() const;
    kit::TDialog* dialog() const { return oDlg.get(); }

    // ------------------------------------------------------------ members
    ReportColumns columns; // aCampos, aTitulos, aWidth, aShow, aPicture, aTotal
    QStringList& aCampos = columns.aCampos;
    QStringList& aTitulos = columns.aTitulos;
    QList<int>& aWidth = columns.aWidth;
    QList<bool>& aShow = columns.aShow;
    QStringList& aPicture = columns.aPicture;
    QList<bool>& aTotal = columns.aTotal;
    QString cReport; // the stored column value
    QString cRptFont; // the stored font value
    int nRadio = 1;
    QString cTitulo1, cTitulo2; // 50 characters while the dialog is open
    std::optional<QString> cTitulo3; // nothing by default; no control sets it
    QString cAlias;
    QString cDlgTitle;
    std::array<QString, 3> acSizes, acEstilo, acFont; // title, subtitle, columns
    QStringList aSizes, aEstilo, aFont;
    int nDevice = NoDevice;
    QString cTextFile; // the file of the TextFile device
    QString cPdfFile; // 50 characters while the dialog is open

    std::unique_ptr<kit::TDialog> oDlg;
    kit::TFolder* oFld = nullptr;
    kit::TRadMenu* oRadio = nullptr; // set by the caller
    kit::TXBrowse* oLbx = nullptr;
    kit::TGet* oGet = nullptr;
    kit::TSay* oSay = nullptr;
    kit::TCheckBox* oCheck = nullptr;
    kit::TGet *oGet1 = nullptr, *oGet2 = nullptr, *oGet3 = nullptr;
    kit::TButton *oBtnUp = nullptr, *oBtnDown = nullptr, *oBtnShow = nullptr, *oBtnHide = nullptr;
    std::array<kit::TComboBox*, 3> aoFont {}, aoSizes {}, aoEstilo {};
    QFont oFont1, oFont2, oFont3; // title, subtitle, columns
    std::unique_ptr<TReport> oReport;
    bool lSummary = false;

    // The PdfFile device: whether the file was written, and where.
    bool pdfWritten = false;
    QString pdfPath;

    // The choices as the dialog keeps them, in the stored formats.
    std::array<FontChoice, 3> fontChoices() const;

private:
    TInforme() = default;
    void readSettings(std::optional<QStringList> fontNames);
    void buildColumnPage();
    void buildFontPage();
    void buildPdfPage();
    void fixRadio();
    // The column page.
    int currentColumn() const;
    void showColumn();
    void moveColumn(int direction);
    void setShown(bool shown);

    std::shared_ptr<kit::ArrayRowSource> rows_;
    int widthEdit_ = 10;
    bool totalEdit_ = false;
};

// The section of the settings file the dialog keeps its choices in.
inline const QString kReportSection = QStringLiteral("Report");

} // namespace reports
