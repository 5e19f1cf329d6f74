// The report kinds, list reports, record cards and loan receipts of the
// catalogues, driven by their print descriptions.
#include "catalogues/itemprint.h"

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
#include "platform/kit/reportcolumn.h"
#include "platform/kit/trim.h"
#include "platform/kit/xbrowse.h"
#include "reports/recordsource.h"
#include "reports/reportdefinition.h"
#include "reports/tablesource.h"
#include "shell/app.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/msgbox.h"
#include "shell/paths.h"
#include "ui/datepicker.h"

#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <algorithm>
#include <deque>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using reports::TInforme;
using reports::TReport;

namespace itemprint {

namespace {

// A card's picture is never wider than this, in inches.
constexpr double kMaxPictureInches = 6.0;
// Each reduction of a picture too wide keeps this much of it.
constexpr double kShrink = 0.90;
// The longest line of a memo on a card.
constexpr int kMemoWidth = 90;

dbf::Table* tableOf(const PrintDescription& desc) { return data::workAreas().find(desc.alias.toStdString()); }

QVariant fieldValue(dbf::Table& t, const QString& field) { return BCAMPO({ field }, 1, t).get(); }

// The key of a scope on a name: upper-cased as the tags upper-case, without
// trailing blanks, so the scope holds every key that begins with it.
dbf::KeyValue nameKey(const QString& name)
{
    return dbf::KeyValue::ofText(dbf::upper(kit::toAnsi(kit::withoutTrailingSpace(name))));
}

dbf::Date toDbfDate(const QDate& d) { return d.isValid() ? dbf::Date { d.year(), d.month(), d.day() } : dbf::Date {}; }

// The empty-table guard: true, after the stop message, when the current
// record has no key in the current order.
bool emptyGuard(const PrintDescription& desc, dbf::Table& t)
{
    bool empty = t.eof();
    if (!empty) {
        auto position = t.keyPosition();
        empty = !position.ok() || *position == 0;
    }
    if (empty)
        MSGSTOP(desc.emptyMessage);
    return empty;
}

// Selects the order, scope or filter of a list kind. Returns false (after
// the unexpected-error report) when the engine refused.
bool selectKind(const PrintDescription& desc, dbf::Table& t, const Kind& kind, const Choice& c)
{
    dbf::Status s;
    dbf::KeyValue top, bottom;
    bool scoped = false;
    switch (kind.selection) {
    case Selection::ByName:
        top = bottom = nameKey(c.name);
        scoped = true;
        break;
    case Selection::Year:
        top = bottom = dbf::KeyValue::ofText(QString::number(c.year).rightJustified(4, u' ').toStdString());
        scoped = true;
        break;
    case Selection::DateRange:
        // An empty "desde" is the empty date, whose key (blanks) sorts
        // first: the items without a date are listed too.
        top = dbf::KeyValue::ofText(dbf::dtos(toDbfDate(c.from)));
        bottom = dbf::KeyValue::ofText(dbf::dtos(toDbfDate(c.to)));
        scoped = true;
        break;
    case Selection::Filter:
        if (kind.keep) {
            const QString name = c.name;
            const auto keep = kind.keep;
            t.setFilter([keep, name](const dbf::Table& table) { return keep(table, name); });
        }
        break;
    default:
        break;
    }
    if (!kind.tag.isEmpty() && kind.selection != Selection::All && kind.selection != Selection::Filter)
        s = data::selectOrder(t, kind.tag.toStdString());
    if (s.ok() && scoped) {
        s = t.setTopScope(top);
        if (s.ok())
            s = t.setBottomScope(bottom);
    }
    if (!s.ok()) {
        kit::reportUnexpected(desc.entry(), QString::fromStdString(s.message()));
        return false;
    }
    return true;
}

// The common set-up of the one-record reports: the engine on the dialog's
// device with blank columns of `widths`, the item's title and the sheet's
// over it, no rules around the titles; the body printed at the start by
// `body`; only the current item is "walked". The dialog's own titles are
// the lists' and are given back afterwards, so the lists printed later
// never carry one item's titles.
void printOneRecord(TInforme& informe, dbf::Table& t, const PrintDescription& desc, const Sheet& sheet,
    const std::function<void(TReport&, std::uint32_t)>& body)
{
    if (t.eof())
        return;
    const QString listTitle1 = std::exchange(informe.cTitulo1, fieldText(t, desc.titleField.toLatin1().constData()));
    const QString listTitle2 = std::exchange(informe.cTitulo2, sheet.title2);
    const auto giveBack = qScopeGuard([&informe, &listTitle1, &listTitle2] {
        informe.cTitulo1 = listTitle1;
        informe.cTitulo2 = listTitle2;
    });
    const std::vector<int>& widths = sheet.widths;
    const std::uint32_t recno = t.recno();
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
    // Printing writes nothing: goTo has nothing to write and cannot fail.
    (void)t.goTo(recno);
}

// The card's picture, sized as the card prints it; false (nothing printed)
// when it cannot be drawn: no file, an unreadable or empty picture, or a
// device without a resolution.
bool sayPicture(TReport& r, const QString& path)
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

// The memo broken for the card: its own line breaks kept, a longer line
// broken every 90 characters, each line in column 2.
void sayMemo(TReport& r, const QString& heading, const QString& memo)
{
    if (memo.trimmed().isEmpty())
        return;
    emptyLines(r, 2);
    r.StartLine();
    r.Say(1, heading, 2);
    r.EndLine();
    emptyLines(r, 1);
    QString text = memo;
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    for (const QString& paragraph : text.split(u'\n')) {
        const QString line = kit::withoutTrailingSpace(paragraph);
        if (line.isEmpty()) {
            emptyLines(r, 1);
            continue;
        }
        for (qsizetype at = 0; at < line.size(); at += kMemoWidth) {
            r.StartLine();
            r.Say(2, line.mid(at, kMemoWidth), 1);
            r.EndLine();
        }
    }
}

void sayRows(TReport& r, dbf::Table& t, const Sheet& sheet)
{
    for (const Row& row : sheet.rows)
        sayRow(r, t, row, sheet.widths);
}

const Kind* kindAt(const PrintDescription& desc, int kind)
{
    if (kind < 1 || kind > static_cast<int>(desc.kinds.size()))
        return nullptr;
    return &desc.kinds[static_cast<size_t>(kind - 1)];
}

} // namespace

// ------------------------------------------------------------------ kinds

namespace {
Kind makeKind(int radio, Selection selection, const char* tag = "", int control = 0)
{
    Kind k;
    k.radioId = radio;
    k.selection = selection;
    k.tag = QString::fromLatin1(tag);
    k.control = control;
    return k;
}
} // namespace

Kind allKind(int radio) { return makeKind(radio, Selection::All); }

Kind nameKind(int radio, const char* tag, int combo, ListSource list)
{
    Kind k = makeKind(radio, Selection::ByName, tag, combo);
    k.list = std::move(list);
    return k;
}

Kind yearKind(int radio, const char* tag, int yearField) { return makeKind(radio, Selection::Year, tag, yearField); }

Kind dateKind(int radio, const char* tag, int fromField, int toField, int fromButton, int toButton)
{
    Kind k = makeKind(radio, Selection::DateRange, tag, fromField);
    k.control2 = toField;
    k.button = fromButton;
    k.button2 = toButton;
    return k;
}

Kind lentKind(int radio, const char* tag) { return makeKind(radio, Selection::Lent, tag); }

Kind filterKind(int radio, int combo, ListSource list, std::function<bool(const dbf::Table&, const QString&)> keep)
{
    Kind k = makeKind(radio, Selection::Filter, "", combo);
    k.list = std::move(list);
    k.keep = std::move(keep);
    return k;
}

Kind cardKind(int radio, int pictureCheck) { return makeKind(radio, Selection::Card, "", pictureCheck); }

Kind receiptKind(int radio) { return makeKind(radio, Selection::Receipt); }

ListSource listOf(const char* alias, const char* tag, const char* field)
{
    ListSource l;
    l.alias = QString::fromLatin1(alias);
    l.tag = QString::fromLatin1(tag);
    l.field = QString::fromLatin1(field);
    return l;
}

// ------------------------------------------------------------------ cells

Cell label(int column, const QString& text, int font)
{
    Cell c;
    c.column = column;
    c.font = font;
    c.text = text;
    return c;
}

Cell field(int column, const QString& name, int font, const QString& picture)
{
    Cell c;
    c.column = column;
    c.font = font;
    c.field = name;
    c.picture = picture;
    return c;
}

Cell computed(int column, std::function<QVariant(const dbf::Table&)> value, int font)
{
    Cell c;
    c.column = column;
    c.font = font;
    c.value = std::move(value);
    return c;
}

QString fieldText(const dbf::Table& t, const char* field)
{
    return kit::withoutTrailingSpace(kit::fromAnsi(t.text(field)));
}

void sayRow(TReport& r, const dbf::Table& t, const Row& row, const std::vector<int>& widths)
{
    // BCAMPO reads through a work area it may write to; the cells only read.
    auto& table = const_cast<dbf::Table&>(t);
    r.StartLine();
    for (size_t i = 0; i < row.size(); ++i) {
        const Cell& c = row[i];
        QVariant v;
        if (c.value)
            v = c.value(t);
        else if (!c.field.isEmpty()) {
            v = fieldValue(table, c.field);
            if (!c.picture.isEmpty())
                v = kit::formatReportValue(v, c.picture).trimmed();
        } else
            v = c.text;
        const bool isValue = c.value || !c.field.isEmpty();
        if (isValue && v.typeId() == QMetaType::QString && i + 1 < row.size()) {
            // The room up to the next cell's column, one blank kept.
            int room = 0;
            for (int col = c.column; col < row[i + 1].column; ++col)
                if (col >= 1 && col <= static_cast<int>(widths.size()))
                    room += widths[static_cast<size_t>(col - 1)];
            const QString text = kit::withoutTrailingSpace(v.toString());
            if (room > 1 && text.size() > room - 1)
                v = text.left(room - 1);
        }
        r.Say(c.column, v, c.font);
    }
    r.EndLine();
}

void emptyLines(TReport& r, int n)
{
    for (int i = 0; i < n; ++i) {
        r.StartLine();
        r.EndLine();
    }
}

QString yesNo(bool value) { return value ? u"Sí"_s : u"No"_s; }

// ---------------------------------------------------------- KeepPosition

KeepPosition::KeepPosition(dbf::Table& t)
    : t_(t)
    , order_(t.orderNumber())
    , recno_(t.eof() ? 0 : t.recno())
{
}

KeepPosition::~KeepPosition()
{
    t_.clearScopes();
    t_.clearFilter();
    // goTo and selectOrder fail only on a pending write, which the command met and said first.
    (void)t_.selectOrder(order_);
    // At the end of the order before, at the end again (a number past the
    // last record is the end).
    (void)t_.goTo(recno_ > 0 ? recno_ : t_.lastRec() + 1);
}

// ------------------------------------------------------------ description

QList<int> PrintDescription::radioIds() const
{
    QList<int> ids;
    for (const Kind& k : kinds)
        ids << k.radioId;
    return ids;
}

int PrintDescription::kindOf(Selection selection) const
{
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].selection == selection)
            return static_cast<int>(i) + 1;
    return 0;
}

// ---------------------------------------------------------------- reports

void printChoice(const PrintDescription& desc, TInforme& informe, const Choice& choice)
{
    dbf::Table* t = tableOf(desc);
    if (!t)
        return;
    {
        KeepPosition keep(*t);
        const Kind* kind = kindAt(desc, choice.kind);
        if (kind && kind->selection == Selection::Card) {
            IMPRIMIRFICHA(desc, informe, choice.picture);
        } else if (kind && kind->selection == Selection::Receipt) {
            printReceipt(desc, informe);
        } else if (kind && selectKind(desc, *t, *kind, choice)) {
            // tableOf() found it open: selecting it cannot fail.
            (void)data::workAreas().select(desc.alias.toStdString());
            reports::TableSource source(*t);
            source.goTop();
            informe.Report(source);
            informe.run(desc.closing);
            if (!source.error().ok())
                kit::reportUnexpected(desc.entry(), QString::fromStdString(source.error().message()));
            // The engine's pages no longer read the table once it has run.
            informe.oReport.reset();
        }
        informe.End(true);
    }
}

void IMPRIMIR(const PrintDescription& desc, kit::TXBrowse* grid)
{
    dbf::Table* t = tableOf(desc);
    if (!t || emptyGuard(desc, *t))
        return;
    TApplication* app = OAPP();
    if (app)
        ++app->nEdit;
    const std::string alias = desc.alias.toStdString();
    // tableOf() found it open: selecting it cannot fail.
    (void)data::workAreas().select(alias);

    // One value per kind, bound to its control; std::deque keeps them in
    // place while the controls hold them.
    const size_t n = desc.kinds.size();
    std::deque<QString> names(n);
    std::vector<QStringList> lists(n);
    for (size_t i = 0; i < n; ++i) {
        const ListSource& list = desc.kinds[i].list;
        if (!list.alias.isEmpty())
            FILLCMB(list.alias, list.tag, lists[i], list.field, {}, {}, names[i]);
        else if (!list.fixed.isEmpty()) {
            lists[i] = list.fixed;
            names[i] = list.fixed.first();
        }
    }
    // Still open (found above): selecting it cannot fail.
    (void)data::workAreas().select(alias);
    int year = QDate::currentDate().year();
    QDate from, to = QDate::currentDate();
    bool picture = false;
    const bool hasPicture
        = !desc.pictureField.isEmpty() && !fieldText(*t, desc.pictureField.toLatin1().constData()).isEmpty();

    auto informe = TInforme::New(desc.columns(), desc.alias);
    informe->Dialog();
    if (QWidget* page = informe->firstPage()) {
        TInforme* d = informe.get();
        d->oRadio = new kit::TRadMenu(page, kit::bind(d->nRadio), desc.radioIds());
        d->oRadio->setChange([page] { kit::evalWhens(page); });
        // The "desde" and "hasta" labels belong to a period's fields: a
        // page without a period kind has neither.
        if (desc.kindOf(Selection::DateRange) != 0) {
            new kit::TSay(200, page);
            new kit::TSay(201, page);
        }
        for (size_t i = 0; i < n; ++i) {
            const Kind& k = desc.kinds[i];
            const int number = static_cast<int>(i) + 1;
            auto chosen = [d, number] { return d->nRadio == number; };
            switch (k.selection) {
            case Selection::ByName:
            case Selection::Filter:
                if (k.control)
                    (new kit::TComboBox(k.control, page, kit::bind(names[i]), lists[i]))->setWhen(chosen);
                break;
            case Selection::Year:
                if (k.control)
                    (new kit::TGet(k.control, page, kit::bind(year), u"9999"_s))->setWhen(chosen);
                break;
            case Selection::DateRange: {
                auto* fromGet = new kit::TGet(k.control, page, kit::bind(from));
                auto* toGet = new kit::TGet(k.control2, page, kit::bind(to));
                fromGet->setWhen(chosen);
                toGet->setWhen(chosen);
                for (auto [button, get] : { std::pair { k.button, fromGet }, std::pair { k.button2, toGet } }) {
                    if (!button)
                        continue;
                    auto* b = new kit::TButton(button, page, [get] {
                        // The date picker writes the chosen day into the field.
                        ui::SELECFECHA(get->varGet().toDate(), get);
                        get->refresh();
                        get->setFocus();
                    });
                    b->setWhen(chosen);
                    b->setToolTip(u"selecc. fecha"_s);
                }
                break;
            }
            case Selection::Card:
                if (k.control)
                    (new kit::TCheckBox(k.control, page, kit::bind(picture)))->setWhen([chosen, hasPicture] {
                        return chosen() && hasPicture;
                    });
                break;
            case Selection::Receipt:
                if (!ISPRESTADO(desc.alias))
                    d->oRadio->enableOption(number, false);
                break;
            default:
                break;
            }
        }
    }
    informe->Folders();
    if (informe->Activate()) {
        Choice choice;
        choice.kind = informe->nRadio;
        if (choice.kind >= 1 && choice.kind <= static_cast<int>(n))
            choice.name = names[static_cast<size_t>(choice.kind - 1)];
        choice.year = year;
        choice.from = from;
        choice.to = to;
        choice.picture = picture;
        printChoice(desc, *informe, choice);
    }
    if (grid) {
        grid->refresh();
        grid->setFocus();
    }
    if (app)
        --app->nEdit;
}

void IMPRIMIRFICHA(const PrintDescription& desc, TInforme& informe, bool picture)
{
    dbf::Table* t = tableOf(desc);
    if (!t || t->eof())
        return;
    printOneRecord(informe, *t, desc, desc.card,
        [&desc, picture](TReport& r, std::uint32_t recno) { IMPRIMIRFICHA2(desc, r, recno, picture); });
}

void IMPRIMIRFICHA2(const PrintDescription& desc, TReport& r, std::uint32_t recno, bool picture)
{
    dbf::Table* t = tableOf(desc);
    if (!t || !t->goTo(recno).ok() || t->eof())
        return;
    if (picture && !desc.pictureField.isEmpty()) {
        const QString stored = fieldText(*t, desc.pictureField.toLatin1().constData());
        if (!stored.isEmpty())
            sayPicture(r, nativePath(stored));
    }
    sayRows(r, *t, desc.card);
    if (desc.card.block) {
        desc.card.block(r, *t);
        // Printing writes nothing: goTo has nothing to write and cannot fail.
        (void)t->goTo(recno);
    }
    if (!desc.card.memoField.isEmpty())
        sayMemo(r, desc.card.memoHeading, fieldValue(*t, desc.card.memoField).toString());
}

void IMPRIMIRJUSTIF(const PrintDescription& desc)
{
    dbf::Table* t = tableOf(desc);
    if (!t || t->eof() || desc.receipt.title2.isEmpty())
        return;
    // The receipt takes the fonts and PDF name stored for the catalogue's
    // reports; it shows no dialog and stores nothing.
    auto informe = TInforme::New(desc.columns(), desc.alias, QStringList());
    informe->nDevice = TInforme::Preview;
    printReceipt(desc, *informe);
}

void printReceipt(const PrintDescription& desc, TInforme& informe)
{
    dbf::Table* t = tableOf(desc);
    if (!t || t->eof())
        return;
    printOneRecord(
        informe, *t, desc, desc.receipt, [&desc](TReport& r, std::uint32_t recno) { IMPRIMIRJUSTIF2(desc, r, recno); });
}

void IMPRIMIRJUSTIF2(const PrintDescription& desc, TReport& r, std::uint32_t recno)
{
    dbf::Table* t = tableOf(desc);
    if (!t || !t->goTo(recno).ok() || t->eof())
        return;
    sayRows(r, *t, desc.receipt);
}

void registerPrintEntries(const PrintDescription& desc)
{
    defineEntry(desc.entry(), [&desc](const QVariantList& args) {
        IMPRIMIR(desc, qobject_cast<kit::TXBrowse*>(args.value(0).value<QObject*>()));
        return QVariant();
    });
    if (!desc.receipt.title2.isEmpty())
        defineEntry(desc.entry("JUSTIF"), [&desc](const QVariantList&) {
            IMPRIMIRJUSTIF(desc);
            return QVariant();
        });
}

} // namespace itemprint
