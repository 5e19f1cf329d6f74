// The report dialog: its settings, its pages and the report it builds.
#include "reports/informe.h"

#include "data/catalogues.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/folder.h"
#include "platform/kit/get.h"
#include "platform/kit/trim.h"
#include "platform/kit/xbrowse.h"
#include "reports/environment.h"
#include "reports/pdf.h"
#include "reports/recordsource.h"
#include "reports/reportdefinition.h"
#include "reports/reportfonts.h"
#include "shell/app.h"
#include "shell/brwconfig.h"
#include "shell/common.h"
#include "shell/settings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QRadioButton>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace reports {

namespace {

// Widths a column may have, in characters.
constexpr int kMinWidth = 1;
// Column widths are clamped to 1..99 when measured or printed, and refused outside that range when
// edited or read back from settings.
constexpr int kMaxWidth = 99;
// The title lines and the PDF name are edited in fields of this width.
constexpr int kFieldWidth = 50;

// The picture that marks a plain-text column, printed without formatting and never totalled;
// compared trimmed and in any case.
const QString kNoPicture = u"NO"_s;

// Trailing blanks go, then the text is padded or cut to exactly 50 characters: "abc" gains 47
// spaces, and a 60-character title loses its last 10.
QString padded(const QString& s) { return kit::withoutTrailingSpace(s).leftJustified(kFieldWidth, u' ', true); }

// Only "S" after trimming counts as set; "s", "N" or an empty part read as not set.
bool isYes(const QString& flag) { return flag.trimmed() == u"S"; }

bool noPicture(const QString& picture) { return picture.trimmed().compare(kNoPicture, Qt::CaseInsensitive) == 0; }

// The key is the report key followed by the setting's name: "AULI" and "Report" read "AULIReport"
// in the report section of settingsFile().
QString readSetting(const QString& key, const QString& name)
{
    return readIniString(settingsFile(), kReportSection, key + name, QString());
}

// Used where a missing key must take a default but a stored empty value must stay, as for the PDF
// name.
bool hasSetting(const QString& key, const QString& name)
{
    // A key that is absent reads as the marker; an empty value does not.
    static const QString absent = u"\x01"_s;
    return readIniString(settingsFile(), kReportSection, key + name, absent) != absent;
}

void writeSetting(const QString& key, const QString& name, const QString& value)
{
    writeIniString(settingsFile(), kReportSection, key + name, value);
}

struct Caption {
    const char16_t* key;
    const char16_t* caption;
};

// The other report keys' captions (a catalogue's, and those of the
// reference lists filed under one, come from data/catalogues.h), compared
// exactly.
constexpr Caption kCaptions[] = {
    { u"CA", u"Informes de categorías de ocio" },
    { u"ID", u"Informes de idiomas" },
    { u"AULI", u"Informes de escritores" },
    { u"AUMI", u"Informes de intérpretes musicales" },
    { u"AUMC", u"Informes de compositores" },
    { u"AUMD", u"Informes de directores musicales" },
    { u"AUVD", u"Informes de directores de cine" },
    { u"AUVA", u"Informes de actores/actrices" },
    { u"AUVF", u"Informes de directores de fotografía" },
    { u"CN", u"Informes de canciones" },
    { u"NO", u"Informes de recordatorios de préstamos" },
    { u"AGP", u"Informes de propietarios de ejemplares" },
    { u"AGC", u"Informes de la agenda de contactos" },
    { u"AGO", u"Informes de centros de compras" },
    // The disc media list has a dialog of its own too.
    { u"SM", u"Informes de soportes de discos" },
};

const QStringList kYesNo = { u"Sí"_s, u"No"_s };

} // namespace

// --------------------------------------------------------------- columns

void ReportColumns::add(
    const QString& field, const QString& title, int width, const QString& picture, bool total, bool shown)
{
    // The six lists grow together, so one index names one column in every list; swap keeps them
    // aligned.
    aCampos << field;
    aTitulos << title;
    aWidth << width;
    aShow << shown;
    aPicture << picture;
    aTotal << total;
}

void ReportColumns::swap(int a, int b)
{
    // Positions are 1-based, as the column grid's current key is; a position out of range, or two
    // equal ones, leave the columns as they are.
    if (a < 1 || b < 1 || a > size() || b > size() || a == b)
        return;
    aCampos.swapItemsAt(a - 1, b - 1);
    aTitulos.swapItemsAt(a - 1, b - 1);
    aWidth.swapItemsAt(a - 1, b - 1);
    aShow.swapItemsAt(a - 1, b - 1);
    aPicture.swapItemsAt(a - 1, b - 1);
    aTotal.swapItemsAt(a - 1, b - 1);
}

QString formatReportColumns(const ReportColumns& c)
{
    QString out;
    for (int i = 0; i < c.size(); ++i) {
        // Each column is written as field:title:width:shown:picture:total; with the width
        // right-justified to two places and the flags as S or N, for instance "LINOMBRE:Título:
        // 9:S:NO:N;". mendReportColumns reads this form back.
        out += c.aCampos.at(i) + u':' + c.aTitulos.at(i) + u':'
            + QString::number(c.aWidth.at(i)).rightJustified(2, u' ') + u':' + (c.aShow.at(i) ? u'S' : u'N') + u':'
            + c.aPicture.at(i) + u':' + (c.aTotal.at(i) ? u'S' : u'N') + u';';
    }
    return out;
}

int shownWidth(const ReportColumns& columns)
{
    int width = 0;
    int shown = 0;
    for (int i = 0; i < columns.size(); ++i)
        if (columns.aShow.at(i)) {
            width += std::clamp(columns.aWidth.at(i), kMinWidth, kMaxWidth);
            ++shown;
        }
    // One separator sits between neighbouring shown columns: shown widths 30, 10 and 5 give 45 + 2
    // = 47. No shown column gives 0, and a stored width of 0 counts as 1.
    return shown > 0 ? width + shown - 1 : 0;
}

ReportColumns fitDefaultColumns(ReportColumns columns, int chars)
{
    // The first shown column is never hidden. For 40 characters and shown widths 20, 15 and 10,
    // with only the last totalled: 47 is too wide, so the untotalled 15 goes, leaving 20 + 10 + 1
    // = 31, and the totalled column stays.
    int first = -1;
    for (int i = 0; i < columns.size() && first < 0; ++i)
        if (columns.aShow.at(i))
            first = i;
    // The last columns go first, those without a total before any totalled
    // one: a total is what many a list is printed for.
    for (const bool totalled : { false, true })
        for (int i = columns.size() - 1; i > first && shownWidth(columns) > chars; --i)
            if (columns.aShow.at(i) && columns.aTotal.at(i) == totalled)
                columns.aShow[i] = false;
    return columns;
}

ReportColumns mendReportColumns(const ReportColumns& caller, const QString& stored)
{
    // Nothing stored: the caller's columns in the caller's order.
    if (stored.trimmed().isEmpty())
        return caller;
    // Stored fields match the caller's in any case; the caller's spelling is what is kept.
    auto callerIndex = [&caller](const QString& field) {
        for (int i = 0; i < caller.size(); ++i)
            if (caller.aCampos.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // Stored order wins and the caller fills in. With caller fields A, B, C and stored
    // "C:Tc:10:S:NO:N;X:x:5:S::N;A::0:N::N;", C comes first titled Tc at width 10 and X is
    // dropped. A keeps the caller's title, width and picture but is hidden, and B follows with all
    // its defaults.
    ReportColumns out;
    QSet<int> taken;
    for (const QString& entry : stored.split(u';')) {
        if (entry.trimmed().isEmpty())
            continue;
        const QStringList part = entry.split(u':');
        const int at = callerIndex(part.value(0).trimmed());
        // A field the caller does not offer, or one already placed, is dropped.
        if (at < 0 || taken.contains(at))
            continue;
        taken.insert(at);
        bool ok = false;
        int width = part.value(2).trimmed().toInt(&ok);
        // A width that is not a number, or lies outside 1..99, takes the caller's; an empty title
        // or picture does too, while a missing shown or total flag reads as no.
        if (!ok || width < kMinWidth || width > kMaxWidth)
            width = caller.aWidth.at(at);
        QString title = part.value(1);
        if (title.trimmed().isEmpty())
            title = caller.aTitulos.at(at);
        QString picture = part.value(4).trimmed();
        if (picture.isEmpty())
            picture = caller.aPicture.at(at);
        out.add(caller.aCampos.at(at), title, width, picture, isYes(part.value(5)), isYes(part.value(3)));
    }
    // Columns the stored value lacks come back with their defaults.
    for (int i = 0; i < caller.size(); ++i)
        if (!taken.contains(i))
            out.add(caller.aCampos.at(i), caller.aTitulos.at(i), caller.aWidth.at(i), caller.aPicture.at(i),
                caller.aTotal.at(i), caller.aShow.at(i));
    // A report always has a column to print.
    if (out.size() > 0 && !out.aShow.contains(true))
        out.aShow[0] = true;
    return out;
}

// ----------------------------------------------------------------- fonts

QString formatReportFonts(const std::array<FontChoice, 3>& fonts)
{
    QString out;
    // Three entries face:size:style; in the order the dialog holds them: title, subtitle, columns.
    for (const FontChoice& f : fonts)
        out += f.face + u':' + f.size + u':' + f.style + u';';
    return out;
}

std::array<FontChoice, 3> parseReportFonts(const QString& stored)
{
    // Only the first three entries are read; an entry or a part that is missing or blank keeps
    // FontChoice's own value.
    std::array<FontChoice, 3> fonts;
    const QStringList entries = stored.split(u';');
    for (int n = 0; n < 3 && n < entries.size(); ++n) {
        const QStringList part = entries.at(n).split(u':');
        if (!part.value(0).trimmed().isEmpty())
            fonts[size_t(n)].face = part.value(0).trimmed();
        if (!part.value(1).trimmed().isEmpty())
            fonts[size_t(n)].size = part.value(1).trimmed();
        if (!part.value(2).trimmed().isEmpty())
            fonts[size_t(n)].style = part.value(2).trimmed();
    }
    return fonts;
}

QFont reportFont(const FontChoice& choice)
{
    bool ok = false;
    int points = choice.size.trimmed().toInt(&ok);
    // A size that is not a number, or lies outside 1..999, prints at 10 points.
    if (!ok || points < 1 || points > 999)
        points = 10;
    // A stored face that is not installed prints in its stand-in.
    installFontSubstitutes();
    QFont f(kit::withoutTrailingSpace(choice.face), points);
    // Styles match by substring: "Negrita Cursiva" sets both, "Normal" neither.
    f.setBold(choice.style.contains(u"Negrita"));
    f.setItalic(choice.style.contains(u"Cursiva"));
    return f;
}

QString informeCaption(const QString& key)
{
    // A catalogue's key is its alias.
    for (const data::CatalogueDef& c : data::catalogues())
        if (key == QLatin1String(c.alias.data(), qsizetype(c.alias.size())))
            return QString::fromUtf16(c.reportCaption);
    // The lists filed under a catalogue: its publishers, collections ...
    if (const char16_t* caption = data::filedListReportCaption(key.toStdString()))
        return QString::fromUtf16(caption);
    for (const Caption& c : kCaptions)
        if (key == QStringView(c.key))
            return QString::fromUtf16(c.caption);
    return {};
}

// ------------------------------------------------------- computed columns

std::optional<ComputedColumn> computedColumn(const QString& picture)
{
    // Matched trimmed and in any case; any other picture is not computed and prints as a formatted
    // field.
    const QString code = picture.trimmed().toUpper();
    // Only this column reads a stored zero as its first name.
    if (code == u"SO01")
        return ComputedColumn { code, u"Entorno"_s, u"SOENTORNO6"_s,
            { u"DOS"_s, u"Windows"_s, u"Linux"_s, u"MacOS"_s, u"Otro"_s }, true };
    if (code == u"SO02")
        return ComputedColumn { code, u"Demo"_s, u"SODEMO"_s, {} };
    if (code == u"SO03")
        return ComputedColumn { code, u"Disquette"_s, u"SODISCOS"_s, {} };
    if (code == u"SO04")
        return ComputedColumn { code, u"CD"_s, u"SOCD"_s, {} };
    if (code == u"VI01")
        return ComputedColumn { code, u"Soporte"_s, u"VISOPORTE"_s,
            { u"VHS"_s, u"DVD"_s, u"DIVX"_s, u"(S)VCD"_s, u"Otro"_s } };
    if (code == u"MU01")
        return ComputedColumn { code, u"Soporte"_s, u"MUSOPORTE"_s,
            { u"CD"_s, u"Casette"_s, u"MiniDisc"_s, u"Vinilo"_s, u"Otro"_s, u"DVD"_s } };
    if (code == u"NO01")
        return ComputedColumn { code, u"Tipo"_s, u"NOTIPO"_s, { u"Libro"_s, u"Disco"_s, u"Vídeo"_s, u"Software"_s } };
    return std::nullopt;
}

QString computedValue(const ComputedColumn& column, const RecordSource& source)
{
    if (source.eof())
        return {};
    const QVariant v = source.fieldGet(column.field);
    // A column without names is a yes/no column: "Sí" for any value that converts to true.
    if (column.names.isEmpty())
        return v.toBool() ? kYesNo.at(0) : kYesNo.at(1);
    // The value is a 1-based index into the names, and with zeroIsFirst a zero reads as 1. SO01
    // shows "DOS" for 0 or 1 and "Linux" for 3; 2.5 or 6 give an empty text, as does 0 for the
    // other columns.
    const double n = v.toDouble() == 0 && column.zeroIsFirst ? 1 : v.toDouble();
    const int i = static_cast<int>(n);
    if (i != n || i < 1 || i > column.names.size())
        return {};
    return column.names.at(i - 1);
}

QString PDFFILEVALID(const QString& name)
{
    const QString n = kit::withoutTrailingSpace(name);
    // An emptied field would name a hidden ".pdf": the default name instead.
    if (n.trimmed().isEmpty())
        return u"listado.pdf"_s;
    // Trailing blanks go first, and the extension check is in any case: "Lista.PDF" is kept as it
    // is, "lista" becomes "lista.pdf".
    return n.toLower().endsWith(u".pdf") ? n : n + u".pdf"_s;
}

// ------------------------------------------------------------------ TInforme

std::unique_ptr<TInforme> TInforme::New(ReportColumns columns, const QString& key, std::optional<QStringList> fontNames)
{
    // Builds the dialog's state without showing it: defaults for the three fonts, then the stored
    // settings over them. Dialog must run next; Folders and Activate do nothing without a valid
    // dialog.
    std::unique_ptr<TInforme> d(new TInforme);
    // A list wider than the page would greet a first use with the question
    // about a report wider than the page.
    d->columns = fitDefaultColumns(std::move(columns));
    d->cAlias = key;
    d->cDlgTitle = informeCaption(key);
    d->acSizes = { u"10"_s, u"10"_s, u"10"_s };
    d->acEstilo = { u"Normal"_s, u"Normal"_s, u"Normal"_s };
    d->acFont = { u"Courier New"_s, u"Courier New"_s, u"Courier New"_s };
    d->aSizes = { u"08"_s, u"10"_s, u"12"_s, u"14"_s, u"16"_s, u"18"_s, u"20"_s, u"22"_s, u"24"_s, u"26"_s, u"28"_s,
        u"36"_s, u"48"_s, u"72"_s };
    d->aEstilo = { u"Cursiva"_s, u"Negrita"_s, u"Negrita Cursiva"_s, u"Normal"_s };
    d->readSettings(std::move(fontNames));
    // Whatever this dialog prints on, a printer picked for want of a
    // default is remembered with the other settings.
    rememberPrinterChoice();
    return d;
}

TInforme::~TInforme() = default;

void TInforme::readSettings(std::optional<QStringList> fontNames)
{
    cReport = readSetting(cAlias, u"Report"_s);
    cRptFont = readSetting(cAlias, u"RptFont"_s);
    // The stored layout is mended against the columns given to New, already fitted to the page.
    columns = mendReportColumns(columns, cReport);
    if (!cRptFont.trimmed().isEmpty()) {
        // A stored font text replaces all three defaults at once; an entry it leaves blank takes
        // FontChoice's own value, not "Courier New".
        const auto fonts = parseReportFonts(cRptFont);
        for (size_t n = 0; n < 3; ++n) {
            acFont[n] = fonts[n].face;
            acSizes[n] = fonts[n].size;
            acEstilo[n] = fonts[n].style;
        }
    }
    bool ok = false;
    // An absent key, or a stored text that is not a number of at least 1, gives option 1; fixRadio
    // later checks it against the options that exist.
    nRadio = hasSetting(cAlias, u"Radio"_s) ? readSetting(cAlias, u"Radio"_s).trimmed().toInt(&ok) : 1;
    if (!ok || nRadio < 1)
        nRadio = 1;
    cTitulo1 = padded(readSetting(cAlias, u"Titulo1"_s));
    cTitulo2 = padded(readSetting(cAlias, u"Titulo2"_s));
    // An absent key gives "listado.pdf"; a stored empty name stays empty until a close for a
    // report passes it through PDFFILEVALID.
    const QString pdf = hasSetting(cAlias, u"PdfFile"_s) ? readSetting(cAlias, u"PdfFile"_s) : u"listado.pdf"_s;
    cPdfFile = padded(pdf);
    aFont = fontNames ? *fontNames : AGETFONT(mainWindow());
}

std::array<FontChoice, 3> TInforme::fontChoices() const
{
    std::array<FontChoice, 3> fonts;
    // Faces lose only trailing blanks; sizes and styles are trimmed on both sides.
    for (size_t n = 0; n < 3; ++n)
        fonts[n] = { kit::withoutTrailingSpace(acFont[n]), acSizes[n].trimmed(), acEstilo[n].trimmed() };
    return fonts;
}

// ------------------------------------------------------------------ dialog

void TInforme::Dialog()
{
    oDlg = std::make_unique<kit::TDialog>(u"INFORME"_s, mainWindow(), cDlgTitle);
    if (!oDlg->isValid())
        return;
    oFld = new kit::TFolder(100, oDlg.get(),
        { u" &Tipo de informe "_s, u" &Selección de campos "_s, u" &Encabezado y tipografía "_s, u" PDF "_s },
        { u"INFORME1"_s + cAlias, u"INFORME2"_s, u"INFORME3"_s, u"INFORME4"_s });
    oFld->setCurrent(0);
}

QWidget* TInforme::firstPage() const { return oFld ? oFld->page(0) : nullptr; }

void TInforme::Folders()
{
    if (!oDlg || !oDlg->isValid() || !oFld)
        return;
    buildColumnPage();
    buildFontPage();
    buildPdfPage();
    // Closing for a report takes what the fields hold, even a field whose
    // text the user has not left yet.
    auto close = [this](int device) {
        for (kit::TGet* get : { oGet, oGet1, oGet2, oGet3 })
            if (get)
                get->assign();
        cPdfFile = padded(PDFFILEVALID(cPdfFile));
        // Set before end(1): Activate reads it to tell a report from the cancel button's end(2).
        nDevice = device;
        oDlg->end(1);
    };
    auto* preview = new kit::TButton(101, oDlg.get(), [close] { close(Preview); });
    preview->setDefault(true);
    new kit::TButton(102, oDlg.get(), [close] { close(Printer); });
    auto* cancel = new kit::TButton(103, oDlg.get(), [this] { oDlg->end(2); });
    cancel->setCancel(true);
    // Runs last, once the pages exist; does nothing until oRadio holds an option group.
    fixRadio();
}

void TInforme::fixRadio()
{
    if (!oRadio || oRadio->count() == 0)
        return;
    auto usable = [this](int n) {
        QRadioButton* b = oRadio->button(n);
        return b && b->isEnabled();
    };
    // A stored option beyond the count, or a disabled one, moves to the first enabled option:
    // option 3 of two becomes 1 if option 1 is enabled. With none enabled it becomes 1.
    if (nRadio < 1 || nRadio > oRadio->count() || !usable(nRadio)) {
        int first = 1;
        for (int n = 1; n <= oRadio->count(); ++n)
            if (usable(n)) {
                first = n;
                break;
            }
        nRadio = first;
    }
    oRadio->setOption(nRadio);
    // The first page's controls re-check their enabling conditions against the new option.
    if (QWidget* page = firstPage())
        kit::evalWhens(page);
}

bool TInforme::Activate()
{
    if (!oDlg || !oDlg->isValid())
        return false;
    const int result = oDlg->activate([this] {
        // The callback given to activate puts the folder on its first page.
        if (oFld)
            oFld->setCurrent(0);
    });
    // True only for a close by the preview or printer button, the only close shown that ends with
    // 1.
    return result == 1 && (nDevice == Preview || nDevice == Printer);
}

// ------------------------------------------------------------- column page

int TInforme::currentColumn() const
{
    if (!oLbx || columns.size() == 0)
        return 0;
    // The grid's current key is 1-based and clamped to the columns' count; 0 means no grid or no
    // column, and every caller stops or disables on it.
    return static_cast<int>(std::clamp<qint64>(oLbx->currentKey(), 1, columns.size()));
}

void TInforme::buildColumnPage()
{
    QWidget* page = oFld->page(1);
    if (!page)
        return;
    oLbx = kit::redefineBrowse(page, 200);
    oLbx->setObjectName(u"columns"_s);
    UT_BRWROWCONFIG(oLbx);
    kit::XbLook look = oLbx->look();
    look.focusedRowText = Qt::black;
    look.focusedRowBackground = QColor(202, 224, 252);
    oLbx->setLook(look);
    kit::XbColumn shown;
    shown.header = u"Mostrar"_s;
    shown.width = 44;
    shown.alignment = Qt::AlignCenter;
    // The tick shows only when the row's first value, the shown flag, is true.
    shown.bitmap = [this] { return oLbx->source()->fieldValue(0).toBool() ? u"16_CHECK"_s : QString(); };
    oLbx->addColumn(shown);
    kit::XbColumn title;
    title.header = u"Columna"_s;
    title.width = 134;
    // Array columns are named by 1-based position, "2" the title and "3" the width, while setValue
    // below takes 0-based indexes: 0 the flag, 2 the width.
    title.field = u"2"_s;
    oLbx->addColumn(title);
    kit::XbColumn width;
    width.header = u"Ancho"_s;
    width.width = 70;
    width.field = u"3"_s;
    oLbx->addColumn(width);
    QList<QVariantList> rows;
    for (int i = 0; i < columns.size(); ++i)
        rows.append({ aShow.at(i), aTitulos.at(i), aWidth.at(i) });
    // rows_ is the grid's copy of the columns; the width and shown edits below are written both to
    // the column lists and to rows_, so the grid shows them.
    rows_ = oLbx->setArray(rows);
    oLbx->setOnChange([this] { showColumn(); });
    oLbx->setOnDoubleClick([this] { setShown(!aShow.value(currentColumn() - 1)); });

    oSay = new kit::TSay(210, page);
    oGet = new kit::TGet(211, page, kit::bind(widthEdit_), u"99"_s);
    oGet->setSpinner(kMinWidth, kMaxWidth);
    auto takeWidth = [this](int w) {
        const int n = currentColumn();
        if (n < 1 || w < kMinWidth || w > kMaxWidth)
            return;
        aWidth[n - 1] = w;
        rows_->setValue(n, 2, w);
        oLbx->update();
    };
    // Every keystroke that parses updates the column at once; takeWidth ignores a value outside
    // 1..99.
    oGet->setChange([takeWidth](kit::TGet& g) {
        bool ok = false;
        const int w = g.bufferValue(&ok).toInt();
        if (ok)
            takeWidth(w);
    });
    // Leaving the field refuses a text that does not parse or is below 1.
    oGet->setValid([takeWidth](kit::TGet& g) {
        bool ok = false;
        const int w = g.bufferValue(&ok).toInt();
        if (!ok || w < kMinWidth)
            return false;
        takeWidth(w);
        return true;
    });

    oCheck = new kit::TCheckBox(212, page, kit::bind(totalEdit_));
    oCheck->setWhen([this] {
        const int n = currentColumn();
        // The total box is usable only for a column whose picture is not NO.
        return n >= 1 && !noPicture(aPicture.at(n - 1));
    });
    oCheck->setChange([this] {
        if (const int n = currentColumn(); n >= 1)
            aTotal[n - 1] = totalEdit_;
    });

    oBtnUp = new kit::TButton(201, page, [this] { moveColumn(-1); });
    oBtnUp->setWhen([this] { return currentColumn() > 1; });
    oBtnDown = new kit::TButton(202, page, [this] { moveColumn(+1); });
    oBtnDown->setWhen([this] { return currentColumn() < columns.size(); });
    oBtnShow = new kit::TButton(203, page, [this] { setShown(true); });
    oBtnShow->setWhen([this] {
        const int n = currentColumn();
        return n >= 1 && !aShow.at(n - 1);
    });
    oBtnHide = new kit::TButton(204, page, [this] { setShown(false); });
    oBtnHide->setWhen([this] {
        const int n = currentColumn();
        return n >= 1 && aShow.at(n - 1) && aShow.count(true) > 1;
    });
    showColumn();
}

void TInforme::showColumn()
{
    const int n = currentColumn();
    if (n < 1)
        return;
    // Copies the current column into the width and total editors, refreshes them and lets the
    // page's controls re-check their enabling conditions.
    widthEdit_ = aWidth.at(n - 1);
    // A stored total on a column that cannot be totalled shows unticked.
    totalEdit_ = aTotal.at(n - 1) && !noPicture(aPicture.at(n - 1));
    if (oGet)
        oGet->refresh();
    if (oCheck)
        oCheck->refresh();
    if (QWidget* page = oFld ? oFld->page(1) : nullptr)
        kit::evalWhens(page);
}

void TInforme::moveColumn(int direction)
{
    const int n = currentColumn();
    const int other = n + direction;
    if (n < 1 || other < 1 || other > columns.size()) {
        msgStop(u"No se puede desplazar la columna."_s);
        return;
    }
    columns.swap(n, other);
    QList<QVariantList> rows = rows_->rows();
    rows.swapItemsAt(n - 1, other - 1);
    rows_->setRows(rows);
    // Both the column lists and the grid's rows swap, then the grid moves to the target row, so
    // the selection follows the column: moving row 2 up leaves its column at row 1, current.
    rows_->moveTo(other);
    oLbx->refresh();
    showColumn();
}

void TInforme::setShown(bool shown)
{
    const int n = currentColumn();
    if (n < 1)
        return;
    // The last shown column stays: a report always has something to print.
    if (!shown && aShow.at(n - 1) && aShow.count(true) <= 1)
        return;
    aShow[n - 1] = shown;
    rows_->setValue(n, 0, shown);
    oLbx->refresh();
    oLbx->setFocus();
    showColumn();
}

// ------------------------------------------------------- fonts, PDF name

void TInforme::buildFontPage()
{
    QWidget* page = oFld->page(2);
    if (!page)
        return;
    oGet1 = new kit::TGet(200, page, kit::bind(cTitulo1));
    oGet2 = new kit::TGet(201, page, kit::bind(cTitulo2));
    // A face the reports use that is not installed is still offered, so
    // each list shows the face of its report.
    const QStringList faces = offeredFaces(aFont, { acFont[0], acFont[1], acFont[2] });
    for (int n = 0; n < 3; ++n) {
        const size_t i = size_t(n);
        // Control ids step by 4 per font: face, size and style are 213 to 215 for the first, 217
        // to 219 for the second, 221 to 223 for the third.
        aoFont[i] = new kit::TComboBox(213 + 4 * n, page, kit::bind(acFont[i]), faces);
        aoSizes[i] = new kit::TComboBox(214 + 4 * n, page, kit::bind(acSizes[i]), aSizes);
        aoEstilo[i] = new kit::TComboBox(215 + 4 * n, page, kit::bind(acEstilo[i]), aEstilo);
    }
}

void TInforme::buildPdfPage()
{
    QWidget* page = oFld->page(3);
    if (!page)
        return;
    oGet3 = new kit::TGet(200, page, kit::bind(cPdfFile));
    oGet3->setValid([](kit::TGet& g) {
        // Normalised as the field is left, never refused: "lista" becomes "lista.pdf" padded to
        // 50.
        g.setText(padded(PDFFILEVALID(g.text())));
        return true;
    });
    auto* folder = new kit::TSay(212, page);
    folder->setText(pdfFolder());
}

// ------------------------------------------------------------------ report

void TInforme::Report(RecordSource& source, bool summary)
{
    lSummary = summary;
    oReport.reset();
    pdfWritten = false;
    pdfPath.clear();
    // Results of an earlier run are dropped first; any device other than the four leaves oReport
    // empty, so run does nothing.
    if (nDevice != Preview && nDevice != Printer && nDevice != TextFile && nDevice != PdfFile)
        return;
    const auto fonts = fontChoices();
    oFont1 = reportFont(fonts[0]);
    oFont2 = reportFont(fonts[1]);
    oFont3 = reportFont(fonts[2]);
    cTitulo1 = kit::withoutTrailingSpace(cTitulo1);
    cTitulo2 = kit::withoutTrailingSpace(cTitulo2);

    ReportSetup s = reportSetup(&source);
    s.summary = summary;
    // RPTBEGIN opens the report that the RPTADDCOLUMN calls below fill and that ReportEnd closes
    // with RPTEND.
    RPTBEGIN(std::move(s));

    // In a fixed-pitch column font every letter is as wide as the "B" the
    // column is measured with, so a text of more letters than the column's
    // width is cut to that many here, as the column would cut it, without
    // measuring it letter by letter.
    const bool fixedPitch = QFontInfo(oFont3).fixedPitch();
    for (int i = 0; i < columns.size(); ++i) {
        if (!aShow.at(i))
            continue;
        const QString picture = aPicture.at(i).trimmed();
        const int width = std::clamp(aWidth.at(i), kMinWidth, kMaxWidth);
        // Picture NO or empty: the raw field, never totalled, whatever its total flag says.
        if (noPicture(picture) || picture.isEmpty()) {
            auto read = fieldReader(source, aCampos.at(i));
            if (fixedPitch)
                read = [read, width]() -> QVariant {
                    QVariant v = read();
                    if (v.typeId() == QMetaType::QString) {
                        const QString text = v.toString();
                        // With width 10, "Enciclopedia" prints as "Encicloped"; numbers, dates and
                        // shorter texts pass through unchanged.
                        if (text.size() > width)
                            return text.left(width);
                    }
                    return v;
                };
            RPTADDCOLUMN(aTitulos.at(i), std::move(read), width, kNoPicture, false, 1);
        } else if (const auto computed = computedColumn(picture)) {
            // A computed column prints under its own title, not the stored one, and is never
            // totalled; the lambda reads source, which must outlive the report.
            const ComputedColumn column = *computed;
            RPTADDCOLUMN(
                column.title, [column, &source] { return QVariant(computedValue(column, source)); }, width, kNoPicture,
                false, 1);
        } else {
            // Any other picture formats the field and is totalled as the column's flag says.
            RPTADDCOLUMN(aTitulos.at(i), fieldReader(source, aCampos.at(i)), width, picture, aTotal.at(i), 1);
        }
    }
    ReportEnd();
}

ReportSetup TInforme::reportSetup(RecordSource* source) const
{
    const QString blank = u" "_s;
    ReportSetup s;
    s.title = { kit::fixedText(blank), kit::fixedText(kit::withoutTrailingSpace(cTitulo1)),
        kit::fixedText(kit::withoutTrailingSpace(cTitulo2)), kit::fixedText(cTitulo3 ? *cTitulo3 : blank) };
    s.header = { kit::fixedText(blank), kit::fixedText(productTitle()), kit::fixedText(QString()) };
    const QString today = QDate::currentDate().toString(u"dd-MM-yyyy"_s);
    // The date is fixed when the setup is built; the page number is right-justified to three
    // places, so page 7 prints as "  7".
    s.footer = { kit::fixedText(blank), [today](const kit::ReportState& st) {
                    return u"Fecha: "_s + today + u"   Página.: "_s + QString::number(st.nPage).rightJustified(3, u' ');
                } };
    const auto fonts = fontChoices();
    // The engine's font 1 is the columns font, 2 the subtitle's, 3 the title's.
    s.fonts = { reportFont(fonts[2]), reportFont(fonts[1]), reportFont(fonts[0]) };
    s.print = nDevice == Printer;
    // A PDF goes through the screen preview device; finishReport replaces its preview step with
    // the writing of the file.
    s.screen = nDevice == Preview || nDevice == PdfFile;
    if (nDevice == TextFile)
        s.textFile = cTextFile;
    s.document = productTitle();
    s.titleAlign = u"CENTERED"_s;
    s.headerAlign = u"LEFT"_s;
    s.footerAlign = u"LEFT"_s;
    s.source = source;
    return s;
}

void TInforme::ReportEnd()
{
    oReport = RPTEND();
    if (!oReport)
        return;
    oReport->Cargo = kit::withoutTrailingSpace(cPdfFile);
    // Finishing is applied only to a report that RPTEND marks as created.
    if (oReport->lCreated)
        finishReport(*oReport);
}

void TInforme::finishReport(TReport& report)
{
    report.Cargo = kit::withoutTrailingSpace(cPdfFile);
    report.nTitleUpLine = 1;
    report.nTitleDnLine = 1;
    report.oTitle->setFont(2, 3);
    report.oTitle->setFont(3, 2);
    // A tenth of a device pixel, truncated: no margin at all, so the report
    // uses the printable area up to its edges.
    report.nTopMargin = report.nDnMargin = report.nLeftMargin = report.nRightMargin = 0;
    report.oDevice->lPrvModal = true;
    if (nDevice == PdfFile) {
        report.bPreview = [this](std::shared_ptr<kit::TPrinter> device, const QVariant&) {
            // The target comes from the PDF folder and the validated name, and its folder is
            // created first; an empty target writes nothing and leaves pdfWritten false.
            pdfPath = pdfTarget(pdfFolder(), PDFFILEVALID(cPdfFile));
            pdfWritten = false;
            if (!pdfPath.isEmpty()) {
                QDir().mkpath(QFileInfo(pdfPath).absolutePath());
                pdfWritten = writePdf(*device, pdfPath);
            }
            device->End();
        };
    }
}

void TInforme::run(const QString& closing)
{
    if (!oReport)
        return;
    ReportActions actions;
    if (!closing.isEmpty()) {
        actions.bEnd = [closing](TReport& r) {
            r.StartLine();
            r.EndLine();
            r.StartLine();
            // After an empty line, the closing text is printed with the report's record counter in
            // the picture "@E 999,999".
            r.Say(1, closing + kit::formatReportValue(double(r.nCounter), u"@E 999,999"_s), 1);
            r.EndLine();
        };
    }
    oReport->Activate(std::move(actions));
}

void TInforme::End(bool saveTitles)
{
    oFont1 = oFont2 = oFont3 = QFont();
    cReport = formatReportColumns(columns);
    cRptFont = formatReportFonts(fontChoices());
    writeSetting(cAlias, u"Report"_s, cReport);
    writeSetting(cAlias, u"RptFont"_s, cRptFont);
    writeSetting(cAlias, u"Radio"_s, QString::number(nRadio));
    // Titles are stored only when asked; the option and the PDF name always are.
    if (saveTitles) {
        writeSetting(cAlias, u"Titulo1"_s, kit::withoutTrailingSpace(cTitulo1));
        writeSetting(cAlias, u"Titulo2"_s, kit::withoutTrailingSpace(cTitulo2));
    }
    writeSetting(cAlias, u"PdfFile"_s, kit::withoutTrailingSpace(cPdfFile));
}

} // namespace reports
