#include "ui/tablerows.h"

#include "platform/dbf/table.h"
#include "platform/dbf/table_index.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"

#include <QDate>
#include <QElapsedTimer>

TableRowSource::TableRowSource(dbf::Table& table)
    : table_(table)
{
}

// Engine errors (a damaged index, a failed read) show as an empty order or
// an empty value, so the grid never fails on them, and are reported through
// the kit's error path; the next re-index repairs a damaged index.
namespace {

TableRowSource::FailureReporter& failureReporter()
{
    static TableRowSource::FailureReporter reporter;
    return reporter;
}

} // namespace

void TableRowSource::setFailureReporter(FailureReporter reporter) { failureReporter() = std::move(reporter); }

bool TableRowSource::check(const char* where, const dbf::Status& status)
{
    if (status.ok())
        return true;
    const QString call = QStringLiteral("TableRowSource::") + QString::fromLatin1(where);
    if (failureReporter())
        failureReporter()(call, status);
    else
        reportError(call, QString::fromStdString(status.toString()));
    return false;
}

qint64 TableRowSource::keyCount()
{
    auto n = table_.keyCount();
    return check("keyCount", n.status()) ? static_cast<qint64>(*n) : 0;
}

qint64 TableRowSource::keyPosition()
{
    if (table_.eof())
        return 0;
    auto n = table_.keyPosition();
    return check("keyPosition", n.status()) ? static_cast<qint64>(*n) : 0;
}

bool TableRowSource::goToKey(qint64 n)
{
    if (n < 1 || n > keyCount())
        return false;
    return check("goToKey", table_.goToKeyPosition(static_cast<std::uint64_t>(n))) && !table_.eof();
}

qint64 TableRowSource::skip(qint64 n)
{
    // The grid skips by a page at most: step by step, stopping on the first
    // or last key, so no key position has to be worked out.
    const qint64 step = n < 0 ? -1 : 1;
    qint64 moved = 0;
    while (moved != n) {
        if (!check("skip", table_.skip(step)))
            break;
        if (table_.eof()) {
            // check() says a failure itself; the walk stops here either way.
            (void)check("skip", table_.goBottom());
            break;
        }
        if (table_.bof())
            break;
        moved += step;
    }
    return moved;
}

kit::RowSource::Numbers TableRowSource::numbers()
{
    dbf::TableIndex* index = table_.index();
    if (!index)
        return RowSource::numbers();
    auto g = index->guessPosition();
    if (!check("numbers", g.status()))
        return {};
    return { table_.eof() ? 0 : static_cast<qint64>(g->position), static_cast<qint64>(g->count), !g->exact };
}

bool TableRowSource::countSome(int ms)
{
    // Parts of about this many keys take a few milliseconds each.
    constexpr std::uint64_t kPart = 50000;
    dbf::TableIndex* index = table_.index();
    if (!index)
        return true;
    QElapsedTimer t;
    t.start();
    bool done = false;
    while (!done) {
        if (!check("countSome", index->countSome(kPart, done)))
            return true; // the exact calls say what is wrong
        if (t.elapsed() >= ms)
            break;
    }
    return done;
}

qint64 TableRowSource::recordNumber() { return table_.eof() ? 0 : table_.recno(); }

bool TableRowSource::goToRecord(qint64 recno)
{
    if (recno < 0 || recno > static_cast<qint64>(table_.lastRec()))
        return false;
    const std::uint32_t target = recno == 0 ? table_.lastRec() + 1 : static_cast<std::uint32_t>(recno);
    return check("goToRecord", table_.goTo(target));
}

int TableRowSource::fieldIndex(const QString& name) { return table_.fieldIndex(kit::toAnsi(name)); }

QVariant TableRowSource::fieldValue(int index)
{
    if (index < 0 || index >= table_.fieldCount() || table_.eof())
        return {};
    switch (table_.field(index).type) {
    case dbf::FieldType::numeric:
    case dbf::FieldType::floating:
        return table_.number(index);
    case dbf::FieldType::date: {
        const dbf::Date d = table_.date(index);
        return d.empty() ? QDate() : QDate(d.year, d.month, d.day);
    }
    case dbf::FieldType::logical:
        return table_.logical(index);
    case dbf::FieldType::memo: {
        auto memo = table_.memo(index);
        return check("fieldValue", memo.status()) ? kit::fromAnsi(*memo) : QString();
    }
    case dbf::FieldType::character:
        break;
    }
    return kit::fromAnsi(table_.text(index));
}

QString TableRowSource::fieldText(int index, const QVariant& value)
{
    if (index >= 0 && index < table_.fieldCount()) {
        const dbf::Field& f = table_.field(index);
        if (f.type == dbf::FieldType::numeric || f.type == dbf::FieldType::floating)
            return QString::fromLatin1(dbf::str(value.toDouble(), f.width, f.decimals));
    }
    return RowSource::fieldText(index, value);
}
