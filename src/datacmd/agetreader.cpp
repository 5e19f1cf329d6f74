#include "datacmd/agetreader.h"

#include "datacmd/areas.h"
#include "data/tags.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/xbase.h"
#include "platform/kit/ansi.h"
#include "platform/kit/errorlog.h"

#include <algorithm>
#include <string>
#include <vector>

QStringList readCompletionList(const AGetSource& source)
{
    dbf::Table* t = data::workAreas().find(QString::fromUtf16(source.alias).toStdString());
    if (!t)
        return {};
    const std::string savedOrder = data::orderName(*t);
    const std::uint32_t savedRecord = t->recno();
    const int field = t->fieldIndex(QString::fromUtf16(source.field).toStdString());

    std::vector<std::string> names;
    dbf::Status s = data::selectOrder(*t, QString::fromUtf16(source.tag).toStdString());
    if (s.ok())
        s = t->goTop();
    while (s.ok() && !t->eof()) {
        names.emplace_back(dbf::trimRight(t->text(field)));
        s = t->skip(1);
    }
    (void)data::selectOrder(*t, savedOrder);
    (void)t->goTo(savedRecord);
    if (!s.ok()) {
        kit::reportUnexpected(QStringLiteral("TAGet:Load"), QString::fromStdString(s.toString()));
        return {};
    }

    std::sort(names.begin(), names.end(), dbf::CollatedLess());
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names)
        list.append(kit::fromAnsi(name));
    return list;
}
