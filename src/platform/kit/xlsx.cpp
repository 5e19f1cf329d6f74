// Spreadsheet export over libxlsxwriter, and the grid's ToExcel.
#include "platform/kit/xlsx.h"

#include "platform/kit/desktop.h"
#include "platform/kit/responder.h"
#include "platform/kit/xbrowse.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace kit {

namespace {

// Longest text a spreadsheet cell takes.
constexpr int kMaxCellChars = 32767;

// Text as a cell takes it: the tables' blank padding cut, characters that XML
// cannot carry dropped, and no longer than a cell holds.
QByteArray cellText(const QString& text)
{
    QString t = text;
    while (t.endsWith(u' '))
        t.chop(1);
    QString clean;
    clean.reserve(t.size());
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        clean.append(c);
    }
    if (clean.size() > kMaxCellChars) {
        clean.truncate(kMaxCellChars);
        if (clean.back().isHighSurrogate())
            clean.chop(1);
    }
    return clean.toUtf8();
}

// Sheet names: at most 31 characters, none of []:*?/\ .
QByteArray sheetName(const QString& name)
{
    QString n;
    for (QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c))
            n.append(c);
    n = n.trimmed().left(31);
    if (n.isEmpty())
        n = QStringLiteral("Hoja1");
    return n.toUtf8();
}

} // namespace

struct XlsxWriter::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* date = nullptr;
    QByteArray path;
    QByteArray tmpdir;
};

XlsxWriter::XlsxWriter(const QString& path, const QString& name)
    : d_(std::make_unique<Impl>())
{
    d_->path = QFile::encodeName(path);
    d_->tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d_->tmpdir.data();
    d_->book = workbook_new_opt(d_->path.constData(), &options);
    if (!d_->book) {
        error_ = QStringLiteral("no se puede crear el libro");
        return;
    }
    const QByteArray sheet = sheetName(name);
    d_->sheet = workbook_add_worksheet(d_->book, sheet.constData());
    d_->bold = workbook_add_format(d_->book);
    format_set_bold(d_->bold);
    format_set_bg_color(d_->bold, 0xDCE6F2);
    format_set_bottom(d_->bold, LXW_BORDER_THIN);
    d_->date = workbook_add_format(d_->book);
    format_set_num_format(d_->date, "dd-mm-yyyy");
}

XlsxWriter::~XlsxWriter()
{
    if (d_->book)
        workbook_close(d_->book); // never left half-written on the disk by an early return
}

bool XlsxWriter::isOpen() const { return d_->book && d_->sheet; }

void XlsxWriter::setColumns(const QList<XlsxColumn>& columns)
{
    if (!isOpen() || rows_ > 0)
        return;
    columns_ = static_cast<int>(columns.size());
    for (int c = 0; c < columns_; ++c) {
        worksheet_set_column(d_->sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), columns[c].width, nullptr);
        const QByteArray h = cellText(columns[c].header.trimmed());
        worksheet_write_string(d_->sheet, 0, static_cast<lxw_col_t>(c), h.constData(), d_->bold);
    }
    worksheet_freeze_panes(d_->sheet, 1, 0);
    rows_ = 1;
}

bool XlsxWriter::addRow(const QVariantList& values)
{
    if (!isOpen() || rows_ >= kMaxRows)
        return false;
    const auto row = static_cast<lxw_row_t>(rows_);
    for (int c = 0; c < values.size(); ++c) {
        const QVariant& v = values[c];
        const auto col = static_cast<lxw_col_t>(c);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            worksheet_write_number(d_->sheet, row, col, v.toDouble(), nullptr);
            break;
        case QMetaType::Bool:
            worksheet_write_boolean(d_->sheet, row, col, v.toBool() ? 1 : 0, nullptr);
            break;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (d.isValid()) {
                lxw_datetime dt { d.year(), d.month(), d.day(), 0, 0, 0.0 };
                worksheet_write_datetime(d_->sheet, row, col, &dt, d_->date);
            }
            break;
        }
        default: {
            if (!v.isValid() || v.isNull())
                break;
            const QByteArray text = cellText(v.toString());
            if (!text.isEmpty())
                worksheet_write_string(d_->sheet, row, col, text.constData(), nullptr);
            break;
        }
        }
    }
    columns_ = std::max(columns_, static_cast<int>(values.size()));
    ++rows_;
    return true;
}

bool XlsxWriter::close()
{
    if (!d_->book)
        return false;
    if (columns_ > 0 && rows_ > 1)
        worksheet_autofilter(d_->sheet, 0, 0, static_cast<lxw_row_t>(rows_ - 1), static_cast<lxw_col_t>(columns_ - 1));
    const lxw_error e = workbook_close(d_->book);
    d_->book = nullptr;
    if (e != LXW_NO_ERROR) {
        error_ = QString::fromUtf8(lxw_strerror(e));
        return false;
    }
    return true;
}

bool exportGrid(TXBrowse& grid, const QString& path, QString* error, bool* truncated)
{
    if (truncated)
        *truncated = false;
    XlsxWriter writer(path, QStringLiteral("Kestrova"));
    if (!writer.isOpen()) {
        if (error)
            *error = writer.error();
        return false;
    }
    QList<XlsxColumn> columns;
    for (int n : grid.visibleColumns())
        columns.append({ grid.column(n).header, std::max(4.0, grid.columnWidth(n) / 7.0) });
    writer.setColumns(columns);
    const QList<int> visible = grid.visibleColumns();
    bool full = false;
    grid.forEachRow([&](const QVariantList& values) {
        QVariantList cells = values;
        // A bitmap column has no text of its own to export.
        for (int i = 0; i < visible.size(); ++i)
            if (grid.column(visible[i]).bitmap)
                cells[i] = QVariant();
        if (!writer.addRow(cells)) {
            full = true;
            return false;
        }
        return true;
    });
    if (truncated)
        *truncated = full;
    if (!writer.close()) {
        if (error)
            *error = writer.error();
        return false;
    }
    return true;
}

QString newExportPath()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(QDir::tempPath());
    for (int i = 0;; ++i) {
        const QString name = i == 0 ? QStringLiteral("kestrova-%1.xlsx").arg(stamp)
                                    : QStringLiteral("kestrova-%1-%2.xlsx").arg(stamp).arg(i);
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            return path;
    }
}

bool TXBrowse::ToExcel()
{
    const QString path = newExportPath();
    QString error;
    bool truncated = false;
    if (!exportGrid(*this, path, &error, &truncated)) {
        ask(MessageKind::Stop, QStringLiteral("No se ha podido crear la hoja de cálculo.\n%1").arg(error));
        return false;
    }
    if (truncated)
        ask(MessageKind::Alert, QStringLiteral("La hoja de cálculo sólo admite %1 filas; se han exportado las primeras.")
                                    .arg(XlsxWriter::kMaxRows - 1));
    if (!openDocument(path))
        ask(MessageKind::Alert, QStringLiteral("La hoja de cálculo se ha guardado en:\n%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace kit
