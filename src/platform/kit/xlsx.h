// Spreadsheet export (`ToExcel`'s role): a grid's visible columns and rows
// written as an .xlsx workbook with libxlsxwriter, then opened with the
// desktop's handler for the file type.
//
// Rows are streamed (libxlsxwriter's constant-memory mode), so exporting a
// large order holds a few batches of rows at a time. An XlsxWriter is used
// from one thread at a time. Text goes in as UTF-8 with the
// tables' blank padding cut; numbers stay numbers, dates become dates,
// logicals booleans.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

namespace kit {

class TXBrowse;

struct XlsxColumn {
    QString header;
    double width = 10; // in characters, as spreadsheets measure columns
};

// One workbook with one sheet, written row by row.
class XlsxWriter {
public:
    // Most rows a sheet holds, the header row included.
    static constexpr qint64 kMaxRows = 1'048'576;

    XlsxWriter(const QString& path, const QString& sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // False when the workbook could not be started (the reason in error()).
    bool isOpen() const;
    // Writes the bold header row, column widths, a frozen header and a filter.
    void setColumns(const QList<XlsxColumn>& columns);
    // Appends a row of values (QString, numbers, QDate, bool; anything else as
    // text). False, writing nothing, once the sheet is full.
    bool addRow(const QVariantList& values);
    // The same in two steps, which may run on different threads: prepareRow
    // turns the text cells into the UTF-8 the sheet stores (blank padding cut,
    // characters XML cannot carry dropped); addPreparedRow writes such a row.
    static void prepareRow(QVariantList& values);
    bool addPreparedRow(const QVariantList& values);
    qint64 rowsWritten() const { return rows_; }
    // Writes the file. False when it could not be written; the reason in error().
    bool close();
    const QString& error() const { return error_; }

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    qint64 rows_ = 0;
    int columns_ = 0;
    QString error_;
};

// Called on the exporting thread as rows are read: rows done, rows in all.
// It may let window messages through.
using ExportProgress = std::function<void(qint64 done, qint64 total)>;

// Writes the grid's visible columns (in the order shown, headed by their
// captions) and every row of its order into `path`. False with the reason in
// `error` when the file could not be written; `truncated` tells whether rows
// were left out because the sheet was full. The rows are read on the calling
// thread while a second thread writes them into the workbook; `progress`
// follows the rows, and keeps being called while the workbook is finished.
bool exportGrid(TXBrowse& grid, const QString& path, QString* error = nullptr, bool* truncated = nullptr,
    const ExportProgress& progress = {});

// A new file name for an export in the temporary folder.
QString newExportPath();

} // namespace kit
