#include "data/records.h"

#include "data/areas.h"

namespace {

struct LoanFields {
    const char* alias;
    const char* borrower;
    const char* date;
};

constexpr LoanFields kLoanFields[] = {
    { "LI", "LIPRESTAD", "LIFECHAPR" },
    { "MU", "MUPRESTAD", "MUFCHPRES" },
    { "VI", "VIPRESTAD", "VIFCHPRES" },
    { "SO", "SOPRESTAD", "SOFECHA" },
};

} // namespace

bool ISPRESTADO(const QString& alias)
{
    for (const LoanFields& f : kLoanFields) {
        if (alias.compare(QLatin1String(f.alias), Qt::CaseInsensitive) != 0)
            continue;
        const dbf::Table* table = data::workAreas().find(f.alias);
        if (!table || table->eof())
            return false;
        const int borrower = table->fieldIndex(f.borrower);
        const int date = table->fieldIndex(f.date);
        return (borrower >= 0 && !table->empty(borrower)) || (date >= 0 && !table->empty(date));
    }
    return false;
}
