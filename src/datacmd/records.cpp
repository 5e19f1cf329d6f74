#include "datacmd/records.h"

#include "data/catalogues.h"
#include "data/tags.h"
#include "datacmd/areas.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table_index.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"
#include "shell/causes.h"
#include "shell/common.h"
#include "shell/msgbox.h"

namespace {

dbf::Table* tableOf(const QString& alias) { return data::workAreas().find(alias.toStdString()); }

// checkStatus says the failure itself; its answer only repeats it.
void report(const char* where, const dbf::Status& s) { (void)checkStatus(where, s); }

// Puts a table's order and record back as they were, whatever happens between.
class KeepPosition {
public:
    explicit KeepPosition(dbf::Table& t)
        : t_(t)
        , order_(data::orderName(t))
        , recno_(t.recno())
    {
    }
    ~KeepPosition()
    {
        // goTo and selectOrder fail only on a pending write, which the command met and said first.
        (void)data::selectOrder(t_, order_);
        (void)t_.goTo(recno_);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

    void restoreTo(std::string order, std::uint32_t recno)
    {
        order_ = std::move(order);
        recno_ = recno;
    }

private:
    dbf::Table& t_;
    std::string order_;
    std::uint32_t recno_;
};

} // namespace

void GETNEWCOD(bool fromButton, const QString& alias, const QString& codeField, QString& code)
{
    (void)codeField;
    dbf::Table* t = tableOf(alias);
    if (!t)
        return;
    std::string last;
    {
        KeepPosition keep(*t);
        dbf::Status s = data::selectOrder(*t, "codigo");
        if (s.ok())
            s = t->goBottom();
        if (!s.ok()) {
            report("GETNEWCOD", s);
            return;
        }
        // The key of the tag is the upper-cased code.
        if (!t->eof()) {
            const int field = t->fieldIndex(codeField.toStdString());
            last = dbf::upper(t->text(field >= 0 ? field : 0));
        }
    }
    const NextCode next = nextItemCode(kit::fromAnsi(last));
    if (next.outcome == NextCode::Proposed)
        code = next.code;
    else
        MSGALERT(nextCodeWarning(next.outcome, fromButton));
}

bool FINDREC(const QString& alias, const QString& key, const QString& tag)
{
    dbf::Table* t = tableOf(alias);
    if (!t)
        return false;
    KeepPosition keep(*t);
    if (dbf::Status s = data::selectOrder(*t, tag.toStdString()); !s.ok()) {
        report("FINDREC", s);
        return false;
    }
    auto found = data::seekKey(*t, dbf::upper(kit::toAnsi(key)));
    if (!found.ok()) {
        report("FINDREC", found.status());
        return false;
    }
    return *found;
}

void FILLCMB(const QString& alias, const QString& tag, QStringList& list, const QString& field,
    const std::optional<QString>& restoreOrder, std::optional<std::uint32_t> restoreRecord, QString& first)
{
    dbf::Table* t = tableOf(alias);
    if (t) {
        KeepPosition keep(*t);
        keep.restoreTo(restoreOrder ? restoreOrder->toStdString() : data::orderName(*t),
            restoreRecord ? *restoreRecord : t->recno());
        const int column = t->fieldIndex(field.toStdString());
        dbf::Status s = data::selectOrder(*t, tag.toStdString());
        if (s.ok())
            s = t->goTop();
        while (s.ok() && !t->eof()) {
            list.append(kit::fromAnsi(t->text(column)));
            s = t->skip(1);
        }
        if (!s.ok())
            report("FILLCMB", s);
    }
    first = list.isEmpty() ? QString() : list.first();
}

bool ISPRESTADO(const QString& alias)
{
    const data::CatalogueDef* c = data::catalogueByAlias(alias.toStdString());
    if (!c || !c->lends())
        return false;
    const dbf::Table* table = data::workAreas().find(c->alias);
    if (!table || table->eof())
        return false;
    const int borrower = table->fieldIndex(c->borrowerField);
    const int date = table->fieldIndex(c->loanDateField);
    return (borrower >= 0 && !table->empty(borrower)) || (date >= 0 && !table->empty(date));
}

QString counterTitle(const QString& alias, const QString& label)
{
    std::uint64_t position = 0, count = 0;
    if (dbf::Table* t = tableOf(alias); t && t->index()) {
        // A large order shows a guess until its grid has counted it.
        auto g = t->index()->guessPosition();
        if (g.ok()) {
            position = g->position;
            count = g->count;
        } else {
            reportDisplayFailure(QStringLiteral("REFRESHCONT"), g.status());
        }
    } else if (t) {
        auto p = data::keyPosition(*t);
        auto n = data::keyCount(*t);
        if (p.ok() && n.ok()) {
            position = *p;
            count = *n;
        } else {
            reportDisplayFailure(QStringLiteral("REFRESHCONT"), p.ok() ? n.status() : p.status());
        }
    }
    return (label.isEmpty() ? alias : label) + counterText(static_cast<qint64>(position)) + QStringLiteral(" / ")
        + counterText(static_cast<qint64>(count));
}

bool checkStatus(const char* where, const dbf::Status& status)
{
    if (status.ok())
        return true;
    reportEngineFailure(QString::fromLatin1(where), status);
    return false;
}
