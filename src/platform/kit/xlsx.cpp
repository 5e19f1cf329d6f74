// Spreadsheet export over libxlsxwriter, and the grid's ToExcel.
#include "platform/kit/xlsx.h"

#include "platform/kit/bitmaps.h"
#include "platform/kit/desktop.h"
#include "platform/kit/picture.h"
#include "platform/kit/progress.h"
#include "platform/kit/responder.h"
#include "platform/kit/spanish.h"
#include "platform/kit/xbrowse.h"
#include "platform/zip/reader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <xlsxwriter.h>

namespace kit {

namespace {

// Longest text a spreadsheet cell takes.
constexpr int kMaxCellChars = 32767;
// Most columns a sheet holds.
constexpr int kMaxColumns = 16384;
// Buffer of the stream the sheet's rows are written to.
constexpr size_t kStreamBuffer = 1 << 20;

// Text as a cell takes it: the tables' blank padding cut, characters that XML
// cannot carry dropped, and no longer than a cell holds.
bool droppedInXml(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

QByteArray cellText(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    const QStringView t = QStringView(text).left(end);
    // Most cells hold nothing to drop and fit: converted as they are.
    if (end <= kMaxCellChars && std::none_of(t.begin(), t.end(), [](QChar c) { return droppedInXml(c.unicode()); }))
        return t.toUtf8();
    QString clean;
    clean.reserve(t.size());
    for (QChar c : t)
        if (!droppedInXml(c.unicode()))
            clean.append(c);
    if (clean.size() > kMaxCellChars) {
        clean.truncate(kMaxCellChars);
        if (clean.back().isHighSurrogate())
            clean.chop(1);
    }
    return clean.toUtf8();
}

// Appends a cell's text (as cellText makes it) to a batch's block of text,
// ended by a NUL. Most cells hold nothing to drop and fit: they are encoded
// straight into the block, without a string of their own. False, appending
// nothing, when no text is left.
bool appendCellText(std::string& block, const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    if (end == 0)
        return false;
    const QStringView t = QStringView(text).left(end);
    if (end <= kMaxCellChars && std::none_of(t.begin(), t.end(), [](QChar c) { return droppedInXml(c.unicode()); })) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const size_t at = block.size();
        block.resize(at + static_cast<size_t>(utf8.requiredSpace(end)) + 1);
        char* out = utf8.appendToBuffer(block.data() + at, t);
        *out++ = '\0';
        block.resize(static_cast<size_t>(out - block.data()));
        return true;
    }
    const QByteArray clean = cellText(text);
    if (clean.isEmpty())
        return false;
    block.append(clean.constData(), static_cast<size_t>(clean.size()));
    block.push_back('\0');
    return true;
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

// Why the system refused to write a file, in the user's words.
QString writeCause(int err)
{
    const QString reason = systemErrorReason(err);
    return reason.isEmpty() ? QStringLiteral("el sistema lo ha rechazado (error %1)").arg(err) : reason;
}

// The root element's name of an XML document, from its first bytes (after
// the declaration and any comments or instructions); empty when none.
QByteArray rootName(const QByteArray& head)
{
    qsizetype at = 0;
    for (;;) {
        at = head.indexOf('<', at);
        if (at < 0 || at + 1 >= head.size())
            return {};
        const char next = head[at + 1];
        if (next != '?' && next != '!')
            break;
        at = head.indexOf('>', at);
        if (at < 0)
            return {};
    }
    qsizetype end = at + 1;
    while (end < head.size() && head[end] != ' ' && head[end] != '>' && head[end] != '/' && head[end] != '\r'
        && head[end] != '\n' && head[end] != '\t')
        ++end;
    return end < head.size() ? head.mid(at + 1, end - at - 1) : QByteArray();
}

// Whether the workbook at `path` is whole: a zip whose directory is where
// its end says, each member inflating to its size and CRC, and each XML
// part closed by its root element's end tag. The spreadsheet library
// ignores failed writes to its own temporary files, and would then zip a
// part cut short as a sound member: only its end tells.
bool wholeWorkbook(const QString& path)
{
    const kzip::FileSource source(QFile::encodeName(path).toStdString());
    if (!source.ok())
        return false;
    auto entries = kzip::readDirectory(source);
    if (!entries.ok() || entries->empty())
        return false;
    for (const kzip::Entry& entry : *entries) {
        const std::string& name = entry.member.name;
        const bool xml = name.ends_with(".xml") || name.ends_with(".rels");
        QByteArray head, tail;
        const kzip::Status read = kzip::readEntry(source, entry, [&](const char* data, std::size_t n) {
            if (!xml)
                return true;
            if (head.size() < 512)
                head.append(data, static_cast<qsizetype>(std::min<std::size_t>(n, 512)));
            tail.append(data, static_cast<qsizetype>(n));
            if (tail.size() > 256)
                tail = tail.right(256);
            return true;
        });
        if (!read.ok())
            return false;
        if (!xml)
            continue;
        const QByteArray root = rootName(head);
        const QByteArray end = tail.trimmed();
        if (root.isEmpty() || !end.endsWith("</" + root + '>'))
            return false;
    }
    return true;
}

} // namespace

struct XlsxWriter::Impl {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* date = nullptr;
    QString path; // the workbook the user gets, only once it is whole
    QString work; // where it is written first, beside it
    QByteArray tmpdir;
};

XlsxWriter::XlsxWriter(const QString& path, const QString& name)
    : d_(std::make_unique<Impl>())
{
    d_->path = path;
    if (path.isEmpty()) {
        error_ = QStringLiteral("No se ha indicado el fichero de la hoja de cálculo.");
        return;
    }
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (!target.dir().exists()) {
        error_ = QStringLiteral("No se puede crear el fichero \"%1\": la carpeta \"%2\" no existe.")
                     .arg(shown, QDir::toNativeSeparators(target.dir().path()));
        return;
    }
    // The workbook is written under a name of its own beside the target and
    // takes the target's name only once it has been checked whole.
    QTemporaryFile work(target.dir().filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    work.setAutoRemove(false);
    if (!work.open()) {
        const int err = errno;
        error_ = QStringLiteral("No se puede crear el fichero \"%1\": %2.").arg(shown, writeCause(err));
        return;
    }
    // The workbook is the user's to open and share as any file they make.
    work.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    d_->work = work.fileName();
    work.close();
    d_->tmpdir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d_->tmpdir.data();
    const QByteArray workName = QFile::encodeName(d_->work);
    d_->book = workbook_new_opt(workName.constData(), &options);
    if (!d_->book) {
        QFile::remove(d_->work);
        d_->work.clear();
        error_ = QStringLiteral("No se puede crear el fichero \"%1\": no queda memoria para el libro.").arg(shown);
        return;
    }
    const QByteArray sheet = sheetName(name);
    d_->sheet = workbook_add_worksheet(d_->book, sheet.constData());
    // The rows stream into a temporary file: in large writes, not in the
    // C library's default 4 KB ones (a system call each).
    if (d_->sheet && d_->sheet->optimize_tmpfile)
        std::setvbuf(d_->sheet->optimize_tmpfile, nullptr, _IOFBF, kStreamBuffer);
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
        workbook_close(d_->book);
    // Never left half-written on the disk by an early return.
    if (!d_->work.isEmpty())
        QFile::remove(d_->work);
}

bool XlsxWriter::isOpen() const { return d_->book && d_->sheet; }

void XlsxWriter::setColumns(const QList<XlsxColumn>& columns)
{
    if (!isOpen() || rows_ > 0)
        return;
    columns_ = static_cast<int>(columns.size());
    for (int c = 0; c < columns_; ++c) {
        worksheet_set_column(
            d_->sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), columns[c].width, nullptr);
        const QByteArray h = cellText(columns[c].header.trimmed());
        worksheet_write_string(d_->sheet, 0, static_cast<lxw_col_t>(c), h.constData(), d_->bold);
    }
    worksheet_freeze_panes(d_->sheet, 1, 0);
    rows_ = 1;
}

void XlsxRows::reserve(qsizetype rows, qsizetype columns)
{
    rowEnds_.reserve(static_cast<size_t>(rows));
    cells_.reserve(static_cast<size_t>(rows * columns));
    text_.reserve(static_cast<size_t>(rows * columns * 16));
}

void XlsxRows::append(const QVariantList& values, const QList<int>& blank)
{
    const int count = static_cast<int>(std::min<qsizetype>(values.size(), kMaxColumns));
    for (int c = 0; c < count; ++c) {
        const QVariant& v = values[c];
        if (!v.isValid() || v.isNull() || blank.contains(c))
            continue;
        Cell cell { static_cast<std::uint16_t>(c), Kind::Text };
        switch (kindOf(v)) {
        case ValueKind::Number:
            cell.kind = Kind::Number;
            cell.number = v.toDouble();
            break;
        case ValueKind::Logical:
            cell.kind = Kind::Logical;
            cell.number = v.toBool() ? 1 : 0;
            break;
        case ValueKind::Date: {
            const QDate d = v.toDate();
            if (!d.isValid())
                continue;
            cell.kind = Kind::Date;
            cell.year = d.year();
            cell.month = static_cast<std::uint8_t>(d.month());
            cell.day = static_cast<std::uint8_t>(d.day());
            break;
        }
        case ValueKind::Text: {
            const size_t at = text_.size();
            // A string is read where the value holds it, without a copy.
            QString other;
            const QString& str = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData())
                                                                  : (other = v.toString());
            if (!appendCellText(text_, str))
                continue; // nothing left to show
            cell.text = at;
            break;
        }
        }
        cells_.push_back(cell);
    }
    rowEnds_.push_back(cells_.size());
    columns_ = std::max(columns_, count);
}

bool XlsxWriter::addRow(const QVariantList& values)
{
    XlsxRows row;
    row.append(values);
    return addRows(row) == 1;
}

qsizetype XlsxWriter::addRows(const XlsxRows& rows)
{
    if (!isOpen())
        return 0;
    const char* text = rows.text_.data();
    size_t first = 0;
    qsizetype written = 0;
    for (const std::size_t end : rows.rowEnds_) {
        if (rows_ >= kMaxRows)
            break;
        const auto row = static_cast<lxw_row_t>(rows_);
        for (size_t i = first; i < end; ++i) {
            const XlsxRows::Cell& cell = rows.cells_[i];
            const auto col = static_cast<lxw_col_t>(cell.column);
            switch (cell.kind) {
            case XlsxRows::Kind::Text:
                worksheet_write_string(d_->sheet, row, col, text + cell.text, nullptr);
                break;
            case XlsxRows::Kind::Number:
                worksheet_write_number(d_->sheet, row, col, cell.number, nullptr);
                break;
            case XlsxRows::Kind::Logical:
                worksheet_write_boolean(d_->sheet, row, col, cell.number != 0 ? 1 : 0, nullptr);
                break;
            case XlsxRows::Kind::Date: {
                lxw_datetime dt { cell.year, cell.month, cell.day, 0, 0, 0.0 };
                worksheet_write_datetime(d_->sheet, row, col, &dt, d_->date);
                break;
            }
            }
        }
        first = end;
        ++rows_;
        ++written;
    }
    if (written > 0)
        columns_ = std::max(columns_, rows.columns_);
    return written;
}

bool XlsxWriter::close()
{
    if (!d_->book)
        return false;
    if (columns_ > 0 && rows_ > 1)
        worksheet_autofilter(d_->sheet, 0, 0, static_cast<lxw_row_t>(rows_ - 1), static_cast<lxw_col_t>(columns_ - 1));
    const QString shown = QDir::toNativeSeparators(d_->path);
    const auto fail = [&](const QString& why) {
        QFile::remove(d_->work);
        d_->work.clear();
        error_ = QStringLiteral("No se ha podido escribir el fichero \"%1\": %2.").arg(shown, why);
        return false;
    };
    const QString cut = QStringLiteral("el sistema rechazó parte de lo escrito (el disco puede estar lleno, el "
                                       "fichero superar el tamaño que el sistema permite o el disco haber dado un "
                                       "error), y no se ha guardado");
    // The rows went to the library's temporary file, whose failed writes
    // the library does not look at.
    bool rowsLost = false;
    if (FILE* rows = d_->sheet ? d_->sheet->optimize_tmpfile : nullptr)
        rowsLost = std::fflush(rows) != 0 || std::ferror(rows) != 0;
    errno = 0;
    const lxw_error e = workbook_close(d_->book);
    const int err = errno;
    d_->book = nullptr;
    if (rowsLost)
        return fail(cut);
    if (e != LXW_NO_ERROR)
        return fail(err != 0 ? writeCause(err) : cut);
    if (!wholeWorkbook(d_->work))
        return fail(cut);
    const QByteArray work = QFile::encodeName(d_->work);
    const int fd = ::open(work.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int syncErr = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(writeCause(syncErr));
    }
    ::close(fd);
    // rename(2) replaces the target (the name newExportPath reserved) in one step.
    if (std::rename(work.constData(), QFile::encodeName(d_->path).constData()) != 0)
        return fail(writeCause(errno));
    d_->work.clear();
    return true;
}

namespace {

// Rows handed from the thread that reads them to the one that writes the
// workbook, in batches; at most a few batches wait, so memory stays flat.
class RowQueue {
public:
    using Batch = XlsxRows;
    static constexpr qsizetype kBatchRows = 512;
    static constexpr size_t kMaxWaiting = 8;

    // Blocks while the queue is full; false once the writer has stopped.
    bool push(Batch&& batch)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return waiting_.size() < kMaxWaiting || stopped_; });
        if (stopped_)
            return false;
        waiting_.push_back(std::move(batch));
        rows_.notify_one();
        return true;
    }
    // False when the reader has finished and nothing waits.
    bool pop(Batch& batch)
    {
        std::unique_lock lock(mutex_);
        rows_.wait(lock, [&] { return !waiting_.empty() || finished_; });
        if (waiting_.empty())
            return false;
        batch = std::move(waiting_.front());
        waiting_.pop_front();
        room_.notify_one();
        return true;
    }
    void finish()
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        rows_.notify_all();
    }
    // The writer takes no more rows (the sheet is full).
    void stop()
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_all();
    }
    bool stopped()
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable rows_, room_;
    std::deque<Batch> waiting_;
    bool finished_ = false;
    bool stopped_ = false;
};

} // namespace

bool exportGrid(TXBrowse& grid, const QString& path, QString* error, bool* truncated, const ExportProgress& progress)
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
    QList<int> bitmaps; // a bitmap column has no text of its own to export
    for (int i = 0; i < visible.size(); ++i)
        if (grid.column(visible[i]).bitmap)
            bitmaps.append(i);

    // The table is read on this thread (the engine's and the grid's), while
    // a second thread writes the workbook: the two costs overlap. Only the
    // writer touches the workbook; rows cross as value copies.
    RowQueue queue;
    std::atomic<bool> full = false;
    std::atomic<bool> written = false;
    bool closed = false;
    std::thread writing([&] {
        RowQueue::Batch batch;
        while (queue.pop(batch)) {
            if (!full && writer.addRows(batch) < batch.size()) {
                full = true;
                queue.stop();
            }
            batch = {}; // its memory goes now, not when the next batch comes
        }
        closed = writer.close();
        written = true;
    });

    const qint64 total = grid.keyCount();
    const qsizetype width = visible.size();
    qint64 done = 0;
    RowQueue::Batch batch;
    batch.reserve(RowQueue::kBatchRows, width);
    grid.forEachRow([&](const QVariantList& values) {
        // Text is made ready for the sheet here, beside the reading.
        batch.append(values, bitmaps);
        ++done;
        if (batch.size() < RowQueue::kBatchRows)
            return true;
        const bool more = queue.push(std::exchange(batch, {}));
        batch.reserve(RowQueue::kBatchRows, width);
        if (progress)
            progress(done, total);
        return more;
    });
    if (!batch.isEmpty())
        queue.push(std::move(batch));
    queue.finish();
    // The writer finishes the workbook (most of it is compressing): keep
    // the progress going meanwhile.
    if (progress)
        progress(done, total);
    while (!written) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (progress)
            progress(done, total);
    }
    writing.join();
    if (truncated)
        *truncated = full;
    if (!closed) {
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
    // The name is taken by creating the file, never by looking first: two
    // exports in the same second (two windows, two programs) get two files,
    // and a name someone else placed in the shared folder is never written.
    for (int i = 0; i < 10000; ++i) {
        const QString name = i == 0 ? QStringLiteral("kestrova-%1.xlsx").arg(stamp)
                                    : QStringLiteral("kestrova-%1-%2.xlsx").arg(stamp).arg(i);
        const QString path = dir.filePath(name);
        QFile reserve(path);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
    }
    return {};
}

bool TXBrowse::ToExcel()
{
    const QString path = newExportPath();
    if (path.isEmpty()) {
        ask(MessageKind::Stop,
            QStringLiteral("No se ha podido crear la hoja de cálculo.\nNo se puede crear ningún fichero en la carpeta "
                           "temporal \"%1\".")
                .arg(QDir::toNativeSeparators(QDir::tempPath())));
        return false;
    }
    QString error;
    bool truncated = false;
    bool ok = false;
    // The export runs under the progress dialog, its bar following the rows.
    ProgressDialog progress(languageTemplate(QStringLiteral("UT_PROGRESS"), QStringLiteral("ES")));
    QProgressBar* meter = progress.isValid() ? progress.meter(101) : nullptr;
    auto* text = progress.isValid() ? progress.control<QLabel>(100) : nullptr;
    if (progress.isValid())
        progress.control<QLabel>(111)->setPixmap(bitmap(QStringLiteral("APP")));
    progress.setText(99, QStringLiteral("Enviando a Excel..."));
    progress.setText(100, QString());
    FramePump pump;
    // Counts are written by the program's own picture, as everywhere else.
    const auto count = [](qint64 n) { return transform(QVariant(n), QStringLiteral("@E 999,999,999")).trimmed(); };
    const auto follow = [&](qint64 done, qint64 total) {
        if (meter) {
            meter->setRange(0, static_cast<int>(std::min<qint64>(total, INT_MAX)));
            meter->setValue(static_cast<int>(std::min(done, total)));
        }
        if (text)
            text->setText(QStringLiteral("%1 de %2 filas").arg(count(done), count(total)));
        pump.pump();
    };
    const auto work = [&] { ok = exportGrid(*this, path, &error, &truncated, follow); };
    if (!progress.run(work))
        work();
    if (!ok) {
        if (!path.isEmpty())
            QFile::remove(path);
        ask(MessageKind::Stop, QStringLiteral("No se ha podido crear la hoja de cálculo.\n%1").arg(error));
        return false;
    }
    if (truncated)
        ask(MessageKind::Alert,
            QStringLiteral("La hoja de cálculo sólo admite %1 filas; se han exportado las primeras.")
                .arg(XlsxWriter::kMaxRows - 1));
    if (!openDocument(path))
        ask(MessageKind::Alert,
            QStringLiteral("La hoja de cálculo se ha guardado en:\n%1").arg(QDir::toNativeSeparators(path)));
    return true;
}

} // namespace kit
