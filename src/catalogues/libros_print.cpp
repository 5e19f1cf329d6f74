// The books report dialog, lists, record card and loan receipt.
#include "catalogues/libros_print.h"

#include "catalogues/libros.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "datacmd/records.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/date.h"
#include "platform/dbf/table.h"
#include "platform/kit/ansi.h"
#include "platform/kit/controls.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/get.h"
#include "platform/kit/xbrowse.h"
#include "reports/recordsource.h"
#include "reports/reportdefinition.h"
#include "reports/tablesource.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/paths.h"
#include "ui/datepicker.h"

#include <QImage>
#include <QImageReader>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;
using reports::TReport;

namespace {

const QString kAlias = u"LI"_s;

// A card's picture is never wider than this, in inches.
constexpr double kMaxPictureInches = 6.0;
// Each reduction of a picture too wide keeps this much of it.
constexpr double kShrink = 0.90;
// The longest line of a book's comments on its card.
constexpr int kCommentWidth = 90;

dbf::Table* books() { return data::workAreas().find("LI"); }

QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

QString fieldText(const dbf::Table& t, const char* field) { return rightTrimmed(kit::fromAnsi(t.text(field))); }

QVariant fieldValue(dbf::Table& t, const QString& field) { return BCAMPO({ field }, 1, t).get(); }

// The key of a scope on a name: upper-cased as the tags upper-case, without
// trailing blanks, so the scope holds every key that begins with it.
dbf::KeyValue nameKey(const QString& name)
{
    return dbf::KeyValue::ofText(dbf::upper(kit::toAnsi(rightTrimmed(name))));
}

dbf::Date toDbfDate(const QDate& d) { return d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {}; }

// Leaves the books table's order and current record as they were found, and
// its scopes cleared, however the report ends.
class KeepBooksPosition {
public:
    explicit KeepBooksPosition(dbf::Table& t)
        : t_(t)
        , order_(t.orderNumber())
        , recno_(t.eof() ? 0 : t.recno())
    {
    }
    ~KeepBooksPosition()
    {
        t_.clearScopes();
        (void)t_.selectOrder(order_);
        // At the end of the order before, at the end again (a number past
        // the last record is the end).
        (void)t_.goTo(recno_ > 0 ? recno_ : t_.lastRec() + 1);
    }
    KeepBooksPosition(const KeepBooksPosition&) = delete;
    KeepBooksPosition& operator=(const KeepBooksPosition&) = delete;
    std::uint32_t recno() const { return recno_; }

private:
    dbf::Table& t_;
    int order_;
    std::uint32_t recno_;
};

// Selects the order and scope of a list kind (2 to 10); kind 1 keeps the
// window's order. Returns false (after the unexpected-error report) when
// the engine refused.
bool selectKind(dbf::Table& t, const BooksChoice& c)
{
    struct Scoped {
        int kind;
        const char* tag;
        const QString BooksChoice::*name;
    };
    static const Scoped byName[] = {
        { 2, "MATERIA", &BooksChoice::subject },
        { 3, "PROPIETARIO", &BooksChoice::owner },
        { 4, "UBICACION", &BooksChoice::location },
        { 5, "AUTOR", &BooksChoice::author },
        { 6, "COLECCION", &BooksChoice::collection },
        { 7, "EDITOR", &BooksChoice::publisher },
    };
    dbf::Status s;
    dbf::KeyValue top, bottom;
    bool scoped = true;
    const char* tag = nullptr;
    for (const Scoped& k : byName)
        if (k.kind == c.kind) {
            tag = k.tag;
            top = bottom = nameKey(c.*(k.name));
        }
    if (c.kind == 8) {
        tag = "ANOEDIC";
        top = bottom = dbf::KeyValue::ofText(QString::number(c.year).rightJustified(4, u' ').toStdString());
    } else if (c.kind == 9) {
        tag = "FCHCOMPRA";
        // An empty "desde" is the empty date, whose key (blanks) sorts
        // first: the books without a purchase date are listed too.
        top = dbf::KeyValue::ofText(dbf::dtos(toDbfDate(c.from)));
        bottom = dbf::KeyValue::ofText(dbf::dtos(toDbfDate(c.to)));
    } else if (c.kind == 10) {
        tag = "PRESTADOS";
        scoped = false;
    } else if (c.kind == 1) {
        scoped = false;
    }
    if (tag)
        s = data::selectOrder(t, tag);
    if (s.ok() && scoped && tag) {
        s = t.setTopScope(top);
        if (s.ok())
            s = t.setBottomScope(bottom);
    }
    if (!s.ok()) {
        kit::reportUnexpected(u"LIIMPRIMIR"_s, QString::fromStdString(s.message()));
        return false;
    }
    return true;
}

// One line of labelled values: (column, text, font) in the order given.
struct Cell {
    int col;
    QVariant value;
    int font;
};
void sayLine(TReport& r, std::initializer_list<Cell> cells)
{
    r.StartLine();
    for (const Cell& c : cells)
        r.Say(c.col, c.value, c.font);
    r.EndLine();
}
void emptyLines(TReport& r, int n)
{
    for (int i = 0; i < n; ++i)
        sayLine(r, {});
}

// The common set-up of the one-record reports: the engine on the dialog's
// device with blank columns of `widths`, no rules around the titles; the
// body printed at the start by `body`; only the current book is "walked".
void printOneRecord(
    TInforme& informe, const std::vector<int>& widths, const std::function<void(TReport&, std::uint32_t)>& body)
{
    dbf::Table* t = books();
    if (!t || t->eof())
        return;
    const std::uint32_t recno = t->recno();
    // One empty row: the engine walks it once, after the body is printed.
    reports::MemorySource one({}, { QVariantList {} });
    reports::RPTBEGIN(informe.reportSetup(&one));
    for (int w : widths)
        reports::RPTADDCOLUMN(
            u" "_s, [] { return QVariant(QString()); }, w, u"NO"_s);
    informe.oReport = reports::RPTEND();
    if (!informe.oReport)
        return;
    TReport& report = *informe.oReport;
    if (report.lCreated) {
        informe.finishReport(report);
        report.nTitleUpLine = 0;
        report.nTitleDnLine = 0;
    }
    reports::ReportActions actions;
    actions.bInit = [&body, recno](TReport& r) { body(r, recno); };
    report.Activate(std::move(actions));
    (void)t->goTo(recno);
}

// The card's picture, sized as the card prints it; false (nothing printed)
// when it cannot be drawn: no file, an unreadable or empty picture, or a
// device without a resolution.
bool sayCover(TReport& r, const QString& path)
{
    if (path.isEmpty() || r.nLogPixX <= 0 || r.nLogPixY <= 0 || r.nStdLineHeight <= 0)
        return false;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return false;
    r.StartLine();
    const int line = r.nRow / r.nStdLineHeight;
    double width = image.width() / double(r.nLogPixX) * 3;
    double height = image.height() / double(r.nLogPixY) * 3;
    double lines = image.height() / double(r.nStdLineHeight) * 3;
    while (width > kMaxPictureInches) {
        width *= kShrink;
        height *= kShrink;
        lines *= kShrink;
    }
    // Nor taller than most of a page body, so the lines it covers can never
    // outrun the page the card starts on.
    const double bodyLines = std::max(1.0, 0.75 * (r.nBottomRow - r.nTitleRow) / double(r.nStdLineHeight));
    while (lines > bodyLines) {
        width *= kShrink;
        height *= kShrink;
        lines *= kShrink;
    }
    r.SayImage(std::max(0.0, line / 6.0 - 0.1), 1.35, image, width, height);
    r.EndLine();
    emptyLines(r, static_cast<int>(lines + 1));
    return true;
}

// The picture path of a book, as the window finds it.
QString coverPath(const dbf::Table& t)
{
    const QString stored = fieldText(t, "LIIMAGEN");
    return stored.isEmpty() ? QString() : nativePath(stored);
}

} // namespace

reports::ReportColumns booksReportColumns()
{
    reports::ReportColumns c;
    c.add(u"LICODIGO"_s, u"Código"_s, 10);
    c.add(u"LITITULO"_s, u"Título"_s, 20);
    c.add(u"LITITORIG"_s, u"Tít. Original"_s, 20);
    c.add(u"LIAUTOR"_s, u"Autor"_s, 10);
    c.add(u"LIMATERIA"_s, u"Materia"_s, 10);
    c.add(u"LIIDIOMA"_s, u"Idioma"_s, 10);
    c.add(u"LIPROPIET"_s, u"Propietario"_s, 10);
    c.add(u"LIUBICACI"_s, u"Ubicación"_s, 10);
    c.add(u"LIEDITOR"_s, u"Editorial"_s, 10);
    c.add(u"LINUMEDIC"_s, u"Nº Edic."_s, 10);
    c.add(u"LIISBN"_s, u"I.S.B.N."_s, 10);
    c.add(u"LIANOEDIC"_s, u"Año Edic."_s, 10);
    c.add(u"LICIUDAD"_s, u"Ciudad"_s, 10);
    c.add(u"LIENCUAD"_s, u"Encuadernación"_s, 10);
    c.add(u"LIPAGINAS"_s, u"Nº Pág."_s, 10, u"@E 99,999"_s);
    c.add(u"LICOLECC"_s, u"Colección"_s, 10);
    c.add(u"LINUMTOMOS"_s, u"Nº Tomos"_s, 10, u"@E 99,999"_s);
    c.add(u"LIESTETOMO"_s, u"Tomo Nº"_s, 10, u"@E 99,999"_s);
    c.add(u"LIFCHADQ"_s, u"Fch.Compra"_s, 10);
    c.add(u"LIPROVEED"_s, u"Centro Compra"_s, 10);
    c.add(u"LIPRECIO"_s, u"Precio"_s, 10, u"@E 999,999.99"_s, true);
    c.add(u"LIFECHAPR"_s, u"Fch.Préstamo"_s, 10);
    c.add(u"LIPRESTAD"_s, u"Prestatario"_s, 10);
    c.add(u"LIVALORACI"_s, u"Valoración"_s, 10);
    c.add(u"LIFCHLEC"_s, u"Fch.Lectura"_s, 10);
    c.add(u"LIOBSERV"_s, u"Comentarios"_s, 10);
    return c;
}

const QList<int>& booksKindIds()
{
    static const QList<int> ids = { 100, 101, 103, 120, 105, 107, 109, 111, 113, 116, 117, 119 };
    return ids;
}

void printBooks(TInforme& informe, const BooksChoice& choice)
{
    dbf::Table* t = books();
    if (!t)
        return;
    {
        KeepBooksPosition keep(*t);
        if (choice.kind == 11) {
            LIIMPRIMIRFICHA(informe, choice.cover);
        } else if (choice.kind == 12) {
            printLoanReceipt(informe);
        } else if (selectKind(*t, choice)) {
            (void)data::workAreas().select("LI");
            reports::TableSource source(*t);
            source.goTop();
            informe.Report(source);
            informe.run(u"Total libros: "_s);
            if (!source.error().ok())
                kit::reportUnexpected(u"LIIMPRIMIR"_s, QString::fromStdString(source.error().message()));
            // The engine's pages no longer read the table once it has run.
            informe.oReport.reset();
        }
        informe.End(true);
    }
}

void LIIMPRIMIR(kit::TXBrowse* grid)
{
    if (catalogue::emptyGuard(booksCatalogue()))
        return;
    dbf::Table* t = books();
    if (!t)
        return;
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;
    (void)data::workAreas().select("LI");

    BooksChoice choice;
    QStringList subjects, owners, locations, authors, collections, publishers;
    FILLCMB(u"MA"_s, u"LMATERIA"_s, subjects, u"MAMATERIA"_s, {}, {}, choice.subject);
    FILLCMB(u"AG"_s, u"PROPIETARIOS"_s, owners, u"PENOMBRE"_s, {}, {}, choice.owner);
    FILLCMB(u"UB"_s, u"LUBICACION"_s, locations, u"UBUBICACI"_s, {}, {}, choice.location);
    FILLCMB(u"AU"_s, u"ESCRITORES"_s, authors, u"AUNOMBRE"_s, {}, {}, choice.author);
    FILLCMB(u"CL"_s, u"COLIBROS"_s, collections, u"CLNOMBRE"_s, {}, {}, choice.collection);
    FILLCMB(u"ED"_s, u"EDLIBROS"_s, publishers, u"EDNOMBRE"_s, {}, {}, choice.publisher);
    (void)data::workAreas().select("LI");
    choice.year = QDate::currentDate().year();
    choice.to = QDate::currentDate();
    const bool hasCover = !fieldText(*t, "LIIMAGEN").isEmpty();

    auto informe = TInforme::New(booksReportColumns(), kAlias);
    informe->Dialog();
    if (QWidget* page = informe->firstPage()) {
        TInforme* d = informe.get();
        auto kindIs = [d](int kind) { return [d, kind] { return d->nRadio == kind; }; };
        d->oRadio = new kit::TRadMenu(page, kit::bind(d->nRadio), booksKindIds());
        d->oRadio->setChange([page] { kit::evalWhens(page); });
        auto combo = [&](int id, QString& var, const QStringList& items, int kind) {
            auto* c = new kit::TComboBox(id, page, kit::bind(var), items);
            c->setWhen(kindIs(kind));
        };
        combo(102, choice.subject, subjects, 2);
        combo(104, choice.owner, owners, 3);
        combo(121, choice.location, locations, 4);
        combo(106, choice.author, authors, 5);
        combo(108, choice.collection, collections, 6);
        combo(110, choice.publisher, publishers, 7);
        new kit::TSay(200, page);
        new kit::TSay(201, page);
        (new kit::TGet(112, page, kit::bind(choice.year), u"9999"_s))->setWhen(kindIs(8));
        auto* from = new kit::TGet(114, page, kit::bind(choice.from));
        auto* to = new kit::TGet(115, page, kit::bind(choice.to));
        from->setWhen(kindIs(9));
        to->setWhen(kindIs(9));
        for (auto [button, field] : { std::pair { 122, from }, std::pair { 123, to } }) {
            auto* b = new kit::TButton(button, page, [field] {
                // The date picker writes the chosen day into the field.
                ui::SELECFECHA(field->varGet().toDate(), field);
                field->refresh();
                field->setFocus();
            });
            b->setWhen(kindIs(9));
            b->setToolTip(u"selecc. fecha"_s);
        }
        auto* cover = new kit::TCheckBox(118, page, kit::bind(choice.cover));
        cover->setWhen([d, hasCover] { return d->nRadio == 11 && hasCover; });
        if (!ISPRESTADO(kAlias))
            d->oRadio->enableOption(12, false);
    }
    informe->Folders();
    if (informe->Activate()) {
        choice.kind = informe->nRadio;
        printBooks(*informe, choice);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void LIIMPRIMIRFICHA(TInforme& informe, bool cover)
{
    dbf::Table* t = books();
    if (!t || t->eof())
        return;
    informe.cTitulo1 = fieldText(*t, "LITITULO");
    informe.cTitulo2 = u"Ficha del libro"_s;
    // The label columns are as wide as the longest label ("Encuadernación:"),
    // so no label runs into its value.
    printOneRecord(
        informe, { 15, 28, 15, 28 }, [cover](TReport& r, std::uint32_t recno) { LIIMPRIMIRFICHA2(r, recno, cover); });
}

void LIIMPRIMIRFICHA2(TReport& r, std::uint32_t recno, bool cover)
{
    dbf::Table* t = books();
    if (!t || !t->goTo(recno).ok() || t->eof())
        return;
    if (cover)
        sayCover(r, coverPath(*t));
    auto v = [t](const char* field) { return fieldValue(*t, QString::fromLatin1(field)); };
    auto label = [](const char16_t* text) { return QVariant(QString::fromUtf16(text)); };
    sayLine(r,
        { { 1, label(u"Código:"), 2 }, { 2, v("LICODIGO"), 1 }, { 3, label(u"Título:"), 2 }, { 4, v("LITITULO"), 1 } });
    sayLine(r,
        { { 1, label(u"Tít. Orig.:"), 2 }, { 2, v("LITITORIG"), 1 }, { 3, label(u"Autor:"), 2 },
            { 4, v("LIAUTOR"), 1 } });
    sayLine(r,
        { { 1, label(u"Materia:"), 2 }, { 2, v("LIMATERIA"), 1 }, { 3, label(u"Idioma:"), 2 },
            { 4, v("LIIDIOMA"), 1 } });
    sayLine(r,
        { { 1, label(u"Propietario:"), 2 }, { 2, v("LIPROPIET"), 1 }, { 3, label(u"Ubicación:"), 2 },
            { 4, v("LIUBICACI"), 1 } });
    emptyLines(r, 2);
    sayLine(r, { { 1, label(u"Editorial:"), 2 }, { 2, v("LIEDITOR"), 1 } });
    sayLine(r,
        { { 1, label(u"Ciudad:"), 2 }, { 2, v("LICIUDAD"), 1 }, { 3, label(u"I.S.B.N.:"), 2 }, { 4, v("LIISBN"), 1 } });
    sayLine(r,
        { { 1, label(u"Año Edición:"), 2 }, { 2, v("LIANOEDIC"), 1 }, { 3, label(u"Nº Edición:"), 2 },
            { 4, v("LINUMEDIC"), 1 } });
    sayLine(r,
        { { 1, label(u"Nº Páginas:"), 2 }, { 2, v("LIPAGINAS"), 1 }, { 3, label(u"Encuadernación:"), 2 },
            { 4, v("LIENCUAD"), 1 } });
    emptyLines(r, 2);
    sayLine(r, { { 1, label(u"Colección:"), 2 }, { 2, v("LICOLECC"), 1 } });
    sayLine(r,
        { { 1, label(u"Nº Tomos:"), 2 }, { 2, v("LINUMTOMOS"), 1 }, { 3, label(u"Tomo Nº:"), 2 },
            { 4, v("LIESTETOMO"), 1 } });
    emptyLines(r, 2);
    sayLine(r, { { 1, label(u"Centro Compra:"), 2 }, { 2, v("LIPROVEED"), 1 } });
    sayLine(r,
        { { 1, label(u"Fch. Compra:"), 2 }, { 2, v("LIFCHADQ"), 1 }, { 3, label(u"Precio:"), 2 },
            { 4, kit::formatReportValue(v("LIPRECIO"), u"@E 999,999.99"_s).trimmed(), 1 } });
    sayLine(r,
        { { 1, label(u"Fch. Lectura:"), 2 }, { 2, v("LIFCHLEC"), 1 }, { 3, label(u"Valoracióm:"), 2 },
            { 4, v("LIVALORACI"), 1 } });

    const QString memo = v("LIOBSERV").toString();
    if (!memo.trimmed().isEmpty()) {
        emptyLines(r, 2);
        sayLine(r, { { 1, label(u"Comentarios"), 2 } });
        emptyLines(r, 1);
        // The memo's own line breaks are kept; a longer line is broken every
        // 90 characters.
        QString text = memo;
        text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        for (const QString& paragraph : text.split(u'\n')) {
            const QString line = rightTrimmed(paragraph);
            if (line.isEmpty()) {
                emptyLines(r, 1);
                continue;
            }
            for (qsizetype at = 0; at < line.size(); at += kCommentWidth)
                sayLine(r, { { 2, line.mid(at, kCommentWidth), 1 } });
        }
    }
}

void LIIMPRIMIRJUSTIF()
{
    if (!books() || books()->eof())
        return;
    // The receipt takes the fonts and PDF name stored for the books'
    // reports; it shows no dialog and stores nothing.
    auto informe = TInforme::New(booksReportColumns(), kAlias, QStringList());
    informe->nDevice = TInforme::Preview;
    printLoanReceipt(*informe);
}

void printLoanReceipt(TInforme& informe)
{
    dbf::Table* t = books();
    if (!t || t->eof())
        return;
    informe.cTitulo1 = fieldText(*t, "LITITULO");
    informe.cTitulo2 = u"Justificante de préstamo del libro"_s;
    printOneRecord(informe, { 20, 60 }, [](TReport& r, std::uint32_t recno) { LIIMPRIMIRJUSTIF2(r, recno); });
}

void LIIMPRIMIRJUSTIF2(TReport& r, std::uint32_t recno)
{
    dbf::Table* t = books();
    if (!t || !t->goTo(recno).ok() || t->eof())
        return;
    auto v = [t](const char* field) { return fieldValue(*t, QString::fromLatin1(field)); };
    auto label = [](const char16_t* text) { return QVariant(QString::fromUtf16(text)); };
    sayLine(r, { { 1, label(u"Código:"), 1 }, { 2, v("LICODIGO"), 1 } });
    sayLine(r, { { 1, label(u"Título:"), 1 }, { 2, v("LITITULO"), 1 } });
    sayLine(r, { { 1, label(u"Autor:"), 1 }, { 2, v("LIAUTOR"), 1 } });
    sayLine(r, { { 1, label(u"I.S.B.N.:"), 1 }, { 2, v("LIISBN"), 1 } });
    sayLine(r, { { 1, label(u"Propietario:"), 1 }, { 2, v("LIPROPIET"), 1 } });
    sayLine(r, { { 1, label(u"Fecha de Compra:"), 1 }, { 2, v("LIFCHADQ"), 1 } });
    emptyLines(r, 2);
    sayLine(r, { { 1, label(u"Este libro ha sido objeto del siguiente préstamo:"), 2 } });
    emptyLines(r, 1);
    sayLine(r, { { 1, label(u"Prestatario:"), 1 }, { 2, v("LIPRESTAD"), 1 } });
    sayLine(r, { { 1, label(u"Fecha de Préstamo:"), 1 }, { 2, v("LIFECHAPR"), 1 } });
    emptyLines(r, 1);
    sayLine(r, { { 1, label(u"Firma del Prestatario:"), 2 } });
}

void registerBooksPrintEntries()
{
    defineEntry(u"LIIMPRIMIR"_s, [](const QVariantList& args) {
        LIIMPRIMIR(qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>()));
        return QVariant();
    });
    defineEntry(u"LIIMPRIMIRJUSTIF"_s, [](const QVariantList&) {
        LIIMPRIMIRJUSTIF();
        return QVariant();
    });
}
