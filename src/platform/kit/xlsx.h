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
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class TXBrowse;

struct XlsxColumn {
    QString header;
    double width = 10; // in characters, as spreadsheets measure columns
};

// Rows made ready for a sheet, so that writing them converts nothing: text
// already in the workbook's UTF-8 (blank padding cut, characters XML cannot
// carry dropped), numbers, dates and logicals as the cells take them. The
// cells of a whole batch share one block of text, so a batch costs a few
// allocations however many rows it holds. Filled on one thread and written
// on another (exportGrid does so); not shared by two threads at once.
class XlsxRows {
public:
    // Appends a row of values (QString, numbers, QDate, bool; anything else
    // as text). The columns listed in `blank` are left empty.
    void append(const QVariantList& values, const QList<int>& blank = {});
    qsizetype size() const { return static_cast<qsizetype>(rowEnds_.size()); }
    bool isEmpty() const { return rowEnds_.empty(); }
    void reserve(qsizetype rows, qsizetype columns);

private:
    friend class XlsxWriter;
    enum class Kind : std::uint8_t { Text, Number, Date, Logical };
    struct Cell {
        std::uint16_t column;
        Kind kind;
        std::uint8_t month = 0, day = 0;
        std::int32_t year = 0;
        std::size_t text = 0; // where the text starts in text_ (ended by a NUL)
        double number = 0; // a number, or a logical as 0 or 1
    };
    std::vector<Cell> cells_; // the cells that hold something, row after row
    std::vector<std::size_t> rowEnds_; // where each row's cells end in cells_
    std::string text_;
    int columns_ = 0; // widest row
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
    // Appends rows made ready beforehand, in order, until the sheet is full;
    // gives how many were written.
    qsizetype addRows(const XlsxRows& rows);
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
