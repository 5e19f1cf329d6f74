#include "datacmd/integrity.h"

#include "data/catalogues.h"
#include "datacmd/areas.h"
#include "datacmd/open.h"
#include "datacmd/records.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/bitmaps.h"
#include "platform/kit/controls.h"
#include "platform/kit/dialog.h"
#include "platform/kit/errorlog.h"
#include "platform/kit/get.h"
#include "platform/kit/progress.h"
#include "shell/app.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/entrypoints.h"
#include "shell/language.h"
#include "shell/msgbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

IntegrityPlanSource& planSource()
{
    static IntegrityPlanSource source;
    return source;
}

LateTables& lateTables()
{
    static LateTables tables;
    return tables;
}

// The number of tables the pass walks; the bar runs from 0 to one less.
constexpr int kPasses = 10;

// The code request's own look for each catalogue that lends; the rest
// (its letter, its table, what an item is called) is the catalogue's.
struct Kind {
    loanbook::ItemType type;
    const char16_t* bitmap;
    const char16_t* titleLabel;
};

const Kind kKinds[] = {
    { loanbook::ItemType::Book, u"BB_LIBROS1", u"Título" },
    { loanbook::ItemType::Disc, u"BB_DISCOS1", u"Título" },
    { loanbook::ItemType::Video, u"BB_VIDEOS1", u"Título" },
    { loanbook::ItemType::Software, u"BB_SOFTWARE", u"Nombre" },
};

const data::CatalogueDef& catalogueOf(const Kind& kind)
{
    return *data::catalogueByLoanType(static_cast<int>(kind.type));
}

const Kind* kindOf(QChar letter)
{
    const data::CatalogueDef* c = data::catalogueByKind(letter.toLatin1());
    if (!c || !c->lends())
        return nullptr;
    for (const Kind& k : kKinds)
        if (static_cast<int>(k.type) == c->loanType)
            return &k;
    return nullptr;
}

// The kind of a code request. The pass and the entry ask only for kinds of
// items that are lent: another letter is a fault of the program, said as an
// unexpected error, and no code is asked.
const Kind* requestedKind(QChar letter)
{
    const Kind* kind = kindOf(letter);
    if (!kind)
        kit::reportUnexpected(u"UT_PEDIRCODIGO"_s,
            u"No se prestan ejemplares de la clase \""_s + (letter.isNull() ? QString() : QString(letter)) + u"\"."_s);
    return kind;
}

QString sentenceOf(const Kind& kind)
{
    return u"El siguiente "_s + QString::fromUtf16(catalogueOf(kind).singular)
        + u" prestado no lo tiene, por lo que es necesario que le asigne uno."_s;
}

QString latin(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// The kind's own code check, which its catalogue defines ("LICLAVE"
// answers [accepted, code]: the code as the check leaves it, zero-padded).
// A check that is not defined, or that answers anything else, is a fault of
// the program: said as an unexpected error, and the code is not accepted.
bool checkCode(const Kind& kind, QString& code)
{
    const QString entry = latin(loanbook::itemFields(kind.type).alias) + u"CLAVE"_s;
    if (!hasEntry(entry)) {
        kit::reportUnexpected(u"UT_PEDIRCODIGO"_s, u"No está definida la comprobación de códigos "_s + entry + u'.');
        return false;
    }
    const QVariant answer = callEntry(entry, { code, QVariant::fromValue(static_cast<QObject*>(nullptr)), u"add"_s });
    const QVariantList parts = answer.toList();
    if (answer.typeId() != QMetaType::QVariantList || parts.size() < 2) {
        kit::reportUnexpected(
            u"UT_PEDIRCODIGO"_s, entry + u" no ha respondido [aceptado, código] sino "_s + answer.toString() + u'.');
        return false;
    }
    code = parts.at(1).toString();
    return parts.at(0).toBool();
}

// The code request cannot be closed without a code.
class CodeRequest : public kit::TDialog {
public:
    using kit::TDialog::TDialog;
    bool closable = false;

protected:
    void reject() override
    {
        if (closable)
            kit::TDialog::reject();
    }
};

// The failure said with the file it befell: the pass's marker file, whose
// failures the pass names first, or the table, index or memo file the
// engine's text names.
QString passFailureCause(const dbf::Status& error)
{
    const std::string marker = data::integrity::pendingPassPath({}).filename().string();
    if (error.message().rfind(marker + ":", 0) == 0)
        return u"el fichero \""_s + QString::fromStdString(marker) + u"\" "_s + failureCause(error);
    return namedFailureCause(error);
}

void reportFailure(const dbf::Status& error)
{
    MSGSTOP(u"No se ha podido completar la comprobación de integridad: "_s + passFailureCause(error)
        + u".\r\nVuelva a regenerar los índices cuando se haya corregido el problema.\r\n\r\n"_s
        + failureRemedy(error));
}

bool runPass(QLabel* label, QProgressBar* bar)
{
    if (label)
        label->setText(u"Comprobando integridad"_s);
    if (bar) {
        bar->setRange(0, kPasses - 1);
        bar->setValue(0);
    }
    kit::pumpEvents();
    if (!planSource()) {
        MSGSTOP(u"No se ha podido completar la comprobación de integridad."_s);
        return false;
    }
    const LateTables late = lateTables();
    if (!(late.aliases.empty() ? DB_OPENALL() : openAllBut(late.aliases)))
        return false;
    dbf::Status failure;
    bool lateFailed = false; // a build or an open the re-index or DB_OPEN has said
    {
        WaitCursor wait;
        data::integrity::Hooks hooks;
        hooks.askCode = [](loanbook::ItemType type, dbf::Table& items) {
            const QString title = kit::fromAnsi(dbf::trimRight(items.text(loanbook::itemFields(type).title)));
            return kit::toAnsi(askItemCode(kindLetter(type), title));
        };
        // A pass over a large table takes seconds: the dialog repaints and
        // messages go through once per screen frame meanwhile, also while
        // the pass waits for its look-up threads.
        kit::FramePump pump;
        // pump()'s answer (whether messages went through) is no failure.
        hooks.tick = [&pump] { (void)pump.pump(); };
        hooks.waiting = [&pump] { (void)pump.pump(); };
        hooks.late = late.aliases;
        hooks.beforeWalk = [&late, &lateFailed](std::string_view alias) {
            if (std::find(late.aliases.begin(), late.aliases.end(), alias) == late.aliases.end())
                return dbf::Status();
            if (late.await && late.await(alias) && openLater(alias))
                return dbf::Status();
            lateFailed = true;
            return dbf::Status::notFound("the table " + std::string(alias) + " could not be indexed or opened");
        };
        hooks.passDone = [bar](int done) {
            if (bar)
                bar->setValue(std::min(done - 1, bar->maximum()));
            kit::pumpEvents();
        };
        auto done = data::integrity::run(
            planSource()(), [](std::string_view alias) { return data::workAreas().find(alias); }, hooks);
        if (!done.ok())
            failure = done.status();
    }
    DBCLOSEALL();
    if (!failure.ok()) {
        if (!lateFailed)
            reportFailure(failure);
        return false;
    }
    return true;
}

} // namespace

void setIntegrityPlan(IntegrityPlanSource source) { planSource() = std::move(source); }

bool passCanWaitFor(std::string_view alias)
{
    if (!planSource())
        return false;
    const data::integrity::Plan& plan = planSource()();
    for (const data::integrity::ListDef& list : plan.lists)
        if (list.alias == alias)
            return false;
    return std::any_of(plan.passes.begin(), plan.passes.end(),
        [alias](const data::integrity::Pass& pass) { return pass.alias == alias; });
}

void setLateTables(LateTables tables) { lateTables() = std::move(tables); }

QChar kindLetter(loanbook::ItemType type)
{
    const data::CatalogueDef* c = data::catalogueByLoanType(static_cast<int>(type));
    return c ? QChar::fromLatin1(c->kind) : QChar();
}

QString askItemCode(QChar letter, const QString& title)
{
    const Kind* kind = requestedKind(letter);
    if (!kind)
        return {};
    const loanbook::ItemFields& f = loanbook::itemFields(kind->type);
    CodeRequest dlg(u"UT_PEDIRCODIGO"_s, nullptr, u"Código necesario"_s);
    if (!dlg.isValid())
        return {};
    dlg.control<QLabel>(200)->setText(
        u"Es obligatorio que todos los ejemplares tengan un código único."_s + sentenceOf(*kind));
    // Each kind's picture, or the catalogue's own where the program has no
    // larger one.
    QPixmap pixmap = kit::bitmap(QString::fromUtf16(kind->bitmap));
    if (pixmap.isNull())
        pixmap = kit::bitmap(QString::fromUtf16(kind->bitmap).remove(u'1'));
    dlg.control<QLabel>(100)->setPixmap(pixmap);
    dlg.control<QLabel>(201)->setText(QString::fromUtf16(kind->titleLabel));
    dlg.control<QLabel>(202)->setText(u"Código"_s);
    QString shownTitle = title;
    kit::TGet titleField(101, &dlg, kit::bind(shownTitle));
    titleField.setReadOnly(true);
    QString code;
    kit::TGet codeField(102, &dlg, kit::bind(code));
    codeField.setWidth(10);
    kit::TButton propose(103, &dlg, [&] {
        GETNEWCOD(true, latin(f.alias), latin(f.code), code);
        codeField.refresh();
        if (codeField.edit())
            codeField.edit()->setFocus();
    });
    propose.setToolTip(u"generar código autonumérico"_s);
    QString accepted;
    kit::TButton ok(1, &dlg, [&] {
        codeField.assign();
        QString candidate = code.trimmed();
        if (candidate.isEmpty()) {
            MSGSTOP(u"Es obligatorio rellenar este campo."_s);
            if (codeField.edit())
                codeField.edit()->setFocus();
            return;
        }
        if (!checkCode(*kind, candidate)) {
            if (codeField.edit())
                codeField.edit()->setFocus();
            return;
        }
        if (candidate.trimmed().isEmpty())
            return;
        accepted = candidate.trimmed();
        dlg.closable = true;
        dlg.accept();
    });
    dlg.activate();
    return accepted;
}

void UT_PEDIRCODIGO(const QString& kindText)
{
    const Kind* kind = requestedKind(kindText.isEmpty() ? QChar() : kindText.at(0));
    if (!kind)
        return;
    const loanbook::ItemFields& f = loanbook::itemFields(kind->type);
    dbf::Table* t = data::workAreas().find(f.alias);
    if (!t || t->eof())
        return;
    const QString code
        = askItemCode(QChar::fromLatin1(catalogueOf(*kind).kind), kit::fromAnsi(dbf::trimRight(t->text(f.title))));
    if (code.isEmpty())
        return;
    dbf::Status s = t->putText(f.code, kit::toAnsi(code));
    if (s.ok())
        s = t->commit();
    if (!s.ok())
        reportFailure(s);
}

bool UT_INTEGRIDAD(QLabel* label, QProgressBar* bar)
{
    if (label || bar)
        return runPass(label, bar);
    kit::ProgressDialog dialog(kit::languageTemplate(u"UT_INTEGRIDAD"_s, languageCode()));
    if (!dialog.isValid())
        return false;
    dialog.control<QLabel>(111)->setPixmap(kit::bitmap(u"BB_INDEX"_s));
    dialog.setText(99, u"Generando índices de la aplicación"_s);
    bool done = false;
    dialog.run([&] { done = runPass(dialog.control<QLabel>(10), dialog.meter(101)); });
    return done;
}

void registerIntegrityEntries()
{
    defineEntry(u"UT_INTEGRIDAD"_s, [](const QVariantList& args) {
        auto* label = qobject_cast<QLabel*>(args.value(0).value<QObject*>());
        auto* bar = qobject_cast<QProgressBar*>(args.value(1).value<QObject*>());
        return QVariant(UT_INTEGRIDAD(label, bar));
    });
    defineEntry(u"UT_PEDIRCODIGO"_s, [](const QVariantList& args) {
        UT_PEDIRCODIGO(args.value(0).toString());
        return QVariant();
    });
}
