// The in-memory record source and the field reader for report columns.
#include "reports/recordsource.h"

namespace reports {

// The field is looked up once; each call then reads that column from the record the source stands
// on at that moment. The source is captured by reference, so it must outlive the reader.
std::function<QVariant()> fieldReader(const RecordSource& source, const QString& field)
{
    const int pos = source.fieldPos(field);
    return [&source, pos] { return source.fieldGet(pos); };
}

MemorySource::MemorySource(QStringList fields, std::vector<QVariantList> rows)
    : fields_(std::move(fields))
    , rows_(std::move(rows))
{
}

void MemorySource::skip(long n)
{
    const long count = static_cast<long>(rows_.size());
    // Example: with 3 rows at position 2, skip(5) stops at 3, just past the last row; skipping
    // back stops at 0.
    pos_ = std::clamp(pos_ + n, 0L, count);
}

bool MemorySource::goTo(long recNo)
{
    // Record numbers are 1-based; one out of range leaves the source past the last row.
    if (recNo < 1 || recNo > static_cast<long>(rows_.size())) {
        pos_ = static_cast<long>(rows_.size());
        return false;
    }
    pos_ = recNo - 1;
    return true;
}

int MemorySource::fieldPos(const QString& name) const
{
    // Surrounding spaces and case are ignored; with duplicate names the first wins.
    const QString wanted = name.trimmed();
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemorySource::fieldGet(int i) const
{
    if (i < 0 || eof())
        return {};
    const QVariantList& row = rows_[static_cast<size_t>(pos_)];
    // A row shorter than the field list gives an empty value for the missing columns.
    return i < row.size() ? row.at(i) : QVariant();
}

} // namespace reports
