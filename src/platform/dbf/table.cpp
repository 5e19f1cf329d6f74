// The open table: record cache, navigation, field access and changes.
#include "platform/dbf/table.h"

#include "platform/dbf/table_index.h"

#include "platform/dbf/record.h"
#include "platform/dbf/xbase.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace dbf {

namespace {

// Size of the block of records read at once by sequential walks: large
// enough that a scan costs a read call per few hundred records, small enough
// that memory does not grow with the table.
constexpr size_t kCacheBytes = 256 * 1024;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

bool fileExists(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

Status wrongType(const Field& f, const char* wanted)
{
    return Status::invalidArgument(
        "field " + f.name + " is of type " + std::string(1, static_cast<char>(f.type)) + ", not " + wanted);
}

} // namespace

Result<std::unique_ptr<Table>> Table::open(const fs::path& dbfPath, const OpenOptions& options)
{
    auto dbf = DbfFile::open(dbfPath, options.access);
    if (!dbf.ok())
        return dbf.status();
    auto t = std::unique_ptr<Table>(new Table());
    t->path_ = dbfPath;
    t->options_ = options;
    t->dbf_ = std::move(*dbf);
    const DbfHeader& h = t->dbf_->header();
    // An open that fails leaves the table's file as it found it (closing
    // would write the count the opening corrected).
    const auto giveUp = [&t](Status s) {
        t->dbf_->abandon();
        return s;
    };

    if (h.memoFormat != MemoFormat::none) {
        MemoFormat format = h.memoFormat;
        fs::path memoPath;
        if (format == MemoFormat::fpt) {
            memoPath = siblingNoCase(dbfPath, ".fpt");
            // A plain 0x03 table with memo fields names no memo format; a
            // dBase III memo file is the other one it can have.
            if (!fileExists(memoPath) && h.version == kVersionPlain) {
                const fs::path dbt = siblingNoCase(dbfPath, ".dbt");
                if (fileExists(dbt)) {
                    memoPath = dbt;
                    format = MemoFormat::dbt3;
                }
            }
        } else {
            memoPath = siblingNoCase(dbfPath, ".dbt");
        }
        if (!fileExists(memoPath))
            return giveUp(Status::notFound("memo file not found: " + memoPath.string()));
        // DBT files are never written, so they are only ever shared for reading.
        const Access memoAccess = format == MemoFormat::fpt ? options.access : Access::readOnly;
        auto memo = MemoFile::open(memoPath, format, memoAccess);
        if (memo.ok())
            t->memo_ = std::move(*memo);
        else if (memo.status().code() == Status::Code::corruption)
            t->memoDamage_ = memo.status().message();
        else
            return giveUp(memo.status());
    }

    const size_t len = h.recordLength;
    t->blank_ = blankRecord(h);
    t->cacheCapacity_ = static_cast<std::uint32_t>(std::max<size_t>(1, kCacheBytes / len));
    t->cur_ = t->blank_.data();
    if (!options.noIndex) {
        const fs::path cdx = t->indexPath();
        if (fs::exists(cdx)) {
            auto index = TableIndex::open(*t, cdx);
            if (!index.ok())
                return giveUp(index.status());
            // Were the corrected count written, a stale index would look
            // sound on the next open: giveUp leaves the file as it was.
            if (Status s = t->checkIndexCoversRecords(**index, cdx); !s.ok())
                return giveUp(s);
            t->index_ = *index;
            t->addObserver(t->index_);
        }
    }
    // What a crash left at the file's end: a batch to finish, records or
    // bytes that were never committed to cut off.
    if (!t->readOnly())
        if (Status s = t->dbf_->tidy(); !s.ok())
            return giveUp(s);
    if (Status s = t->goTop(); !s.ok())
        return giveUp(s);
    return t;
}

Status Table::checkIndexCoversRecords(TableIndex& index, const fs::path& cdx)
{
    // Another program committed records past the header's count and was
    // stopped before it wrote the count. Its index may lack their keys (an
    // engine that writes the index on its own schedule), and those records
    // would then be missing from every order and fail to change; or it may
    // hold them all (an engine that syncs its index with each commit). Each
    // record's key is looked for in every tag (with its record number): all
    // there, the table opens and its next commit writes the count; one
    // missing, the index is refused as one left being changed is, so that a
    // re-index makes it again with every record. A read-only open leaves the
    // file as it is and reads the index as it stands (the index check says
    // which keys it lacks).
    if (readOnly())
        return {};
    const DbfFile::CountFinding& f = dbf_->countFinding();
    if (f.wholeRecords <= f.headerCount)
        return {};
    Result<std::uint32_t> lacking = index.firstRecordLackingKeys(f.headerCount + 1, f.wholeRecords);
    if (!lacking.ok())
        return lacking.status();
    if (lacking.value() == 0)
        return {};
    return Status::corruption("the index " + cdx.string() + " may lack the keys of records "
        + std::to_string(f.headerCount + 1) + " to " + std::to_string(f.wholeRecords)
        + ", which the table holds past its header's count; rebuild the indexes");
}

// A destructor cannot report: owners close() first to hear the outcome.
Table::~Table() { (void)close(); }

Status Table::close()
{
    if (closed_)
        return {};
    Status first = commit();
    for (const auto& o : observers_) {
        Status s = o->closing(*this);
        if (first.ok())
            first = s;
    }
    if (memo_) {
        Status s = memo_->close();
        if (first.ok())
            first = s;
    }
    Status s = dbf_->close();
    if (first.ok())
        first = s;
    observers_.clear();
    order_.reset();
    index_.reset();
    filter_ = nullptr;
    closed_ = true;
    dirty_ = false;
    pendingAppend_ = false;
    cacheCount_ = 0;
    toPhantom(true);
    return first;
}

fs::path Table::memoPath() const { return memo_ ? memo_->path() : fs::path(); }

std::string Table::damage() const
{
    std::string text = dbf_->damage();
    if (!memoDamage_.empty())
        text += (text.empty() ? "" : "; ") + memoDamage_;
    return text;
}

int Table::fieldIndex(std::string_view name) const
{
    const auto& fs = dbf_->fields();
    for (size_t i = 0; i < fs.size(); ++i)
        if (sameName(fs[i].name, name))
            return static_cast<int>(i);
    return -1;
}

std::uint32_t Table::lastRec() const { return dbf_->recordCount() + (pendingAppend_ ? 1 : 0); }

// ---------------------------------------------------------------------------
// Records in memory

const char* Table::fetch(std::uint32_t recno, Status& status)
{
    const size_t len = dbf_->recordLength();
    if (cacheCount_ > 0 && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        return cache_.data() + static_cast<size_t>(recno - cacheFirst_) * len;
    const std::uint32_t count = dbf_->recordCount();
    if (recno < 1 || recno > count) {
        status = Status::invalidArgument("record " + std::to_string(recno) + " outside the table");
        return nullptr;
    }
    std::uint32_t first = recno;
    std::uint32_t n = 1;
    if (cacheCount_ > 0 && recno == cacheFirst_ + cacheCount_) {
        n = std::min(cacheCapacity_, count - recno + 1); // walking forward
    } else if (cacheCount_ > 0 && recno + 1 == cacheFirst_) {
        first = recno >= cacheCapacity_ ? recno - cacheCapacity_ + 1 : 1; // walking backward
        n = recno - first + 1;
    }
    cacheCount_ = 0;
    // The buffer grows to what the walks need, so small tables keep small buffers.
    if (cache_.size() < static_cast<size_t>(n) * len)
        cache_.resize(static_cast<size_t>(n) * len);
    status = readFromFile(first, n, cache_.data());
    if (!status.ok())
        return nullptr;
    cacheFirst_ = first;
    cacheCount_ = n;
    return cache_.data() + static_cast<size_t>(recno - first) * len;
}

Status Table::load(std::uint32_t recno)
{
    Status s;
    const char* p = fetch(recno, s);
    if (!p)
        return s;
    cur_ = p;
    unread_ = false;
    recno_ = recno;
    return {};
}

void Table::loadLater(std::uint32_t recno)
{
    // A walk through an order that only stops on visible records, or a
    // jump, often goes on before anything reads the record: a seek, a key
    // count, a skip to a position. The read waits until it is wanted.
    recno_ = recno;
    cur_ = blank_.data();
    unread_ = true;
}

void Table::readDeferred() const
{
    auto* self = const_cast<Table*>(this);
    self->unread_ = false;
    Status s;
    const char* p = self->fetch(recno_, s);
    if (p) {
        cur_ = p;
    } else {
        cur_ = blank_.data();
        if (deferredFailure_.ok())
            deferredFailure_ = s;
    }
}

bool Table::walkSeesOnlyVisible()
{
    if (filter_)
        return false;
    if (!options_.deletedHidden)
        return true;
    return order_ && order_->excludesDeleted();
}

void Table::toPhantom(bool bofToo)
{
    unread_ = false;
    recno_ = lastRec() + 1;
    cur_ = blank_.data();
    eof_ = true;
    bof_ = bofToo;
}

bool Table::visible() const
{
    if (options_.deletedHidden && current()[0] == kDeletedFlag)
        return false;
    if (filter_ && !filter_(*this))
        return false;
    return true;
}

Result<std::string_view> Table::peekRecord(std::uint32_t recno)
{
    const size_t len = dbf_->recordLength();
    if (recno == recno_ && !eof_) {
        if (unread_) {
            readDeferred();
            if (!deferredFailure_.ok())
                return std::exchange(deferredFailure_, Status());
        }
        return std::string_view(cur_, len);
    }
    if (cacheCount_ > 0 && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
        return std::string_view(cache_.data() + static_cast<size_t>(recno - cacheFirst_) * len, len);
    if (recno < 1 || recno > dbf_->recordCount())
        return Status::invalidArgument("record " + std::to_string(recno) + " outside the table");
    peek_.resize(len);
    if (Status s = readFromFile(recno, 1, peek_.data()); !s.ok())
        return s;
    return std::string_view(peek_);
}

// ---------------------------------------------------------------------------
// The walk of the current order

Result<std::uint32_t> Table::firstInOrder()
{
    if (order_)
        return order_->first(*this);
    return lastRec() > 0 ? 1u : 0u;
}

Result<std::uint32_t> Table::lastInOrder()
{
    if (order_)
        return order_->last(*this);
    return lastRec();
}

Result<std::uint32_t> Table::nextInOrder(std::uint32_t recno)
{
    if (order_)
        return order_->next(*this, recno);
    return recno < lastRec() ? recno + 1 : 0u;
}

Result<std::uint32_t> Table::prevInOrder(std::uint32_t recno)
{
    if (order_)
        return order_->prev(*this, recno);
    return (recno > 1 && recno <= lastRec() + 1) ? recno - 1 : 0u;
}

Result<std::uint32_t> Table::settle(std::uint32_t recno, bool forward)
{
    if (recno != 0 && walkSeesOnlyVisible()) {
        loadLater(recno);
        return recno;
    }
    while (recno != 0) {
        if (Status s = load(recno); !s.ok())
            return s;
        if (visible())
            return recno;
        auto step = forward ? nextInOrder(recno) : prevInOrder(recno);
        if (!step.ok())
            return step.status();
        recno = *step;
    }
    return 0u;
}

Status Table::requireOpen() const { return closed_ ? Status::invalidArgument("table is closed") : Status(); }

Status Table::readyToMove()
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    return flush();
}

Status Table::landOn(const Result<std::uint32_t>& found)
{
    if (!found.ok())
        return found.status();
    if (*found == 0) {
        toPhantom(true);
    } else {
        bof_ = false;
        eof_ = false;
    }
    return {};
}

Status Table::goTop()
{
    if (Status s = readyToMove(); !s.ok())
        return s;
    auto first = firstInOrder();
    if (!first.ok())
        return first.status();
    return landOn(settle(*first, true));
}

Status Table::goBottom()
{
    if (Status s = readyToMove(); !s.ok())
        return s;
    auto last = lastInOrder();
    if (!last.ok())
        return last.status();
    return landOn(settle(*last, false));
}

Status Table::skip(long n)
{
    if (Status s = readyToMove(); !s.ok())
        return s;
    if (n == 0) {
        if (!eof_ && recno_ >= 1 && recno_ <= lastRec())
            return load(recno_);
        return {};
    }
    if (n > 0) {
        // At the end already (an empty table included) the flags stay as they are.
        for (long i = 0; i < n && !eof_; ++i) {
            auto next = nextInOrder(recno_);
            if (!next.ok())
                return next.status();
            auto r = settle(*next, true);
            if (!r.ok())
                return r.status();
            if (*r == 0)
                toPhantom(false);
            else
                bof_ = false;
        }
        return {};
    }
    for (long i = 0; i > n; --i) {
        auto prev = eof_ ? lastInOrder() : prevInOrder(recno_);
        if (!prev.ok())
            return prev.status();
        auto r = settle(*prev, false);
        if (!r.ok())
            return r.status();
        if (*r == 0) {
            // Before the first record: stay on the top one, with bof().
            if (Status s = goTop(); !s.ok())
                return s;
            bof_ = true;
            return {};
        }
        eof_ = false;
        bof_ = false;
    }
    return {};
}

Status Table::goTo(std::uint32_t recno)
{
    if (Status s = readyToMove(); !s.ok())
        return s;
    if (recno >= 1 && recno <= dbf_->recordCount()) {
        loadLater(recno);
        bof_ = false;
        eof_ = false;
    } else {
        toPhantom(lastRec() == 0);
    }
    return {};
}

Result<bool> Table::locate(const RecordFilter& condition)
{
    if (Status s = goTop(); !s.ok())
        return s;
    while (!eof_) {
        if (condition(*this))
            return true;
        if (Status s = skip(1); !s.ok())
            return s;
    }
    return false;
}

Result<bool> Table::continueLocate(const RecordFilter& condition)
{
    if (eof_)
        return false;
    if (Status s = skip(1); !s.ok())
        return s;
    while (!eof_) {
        if (condition(*this))
            return true;
        if (Status s = skip(1); !s.ok())
            return s;
    }
    return false;
}

void Table::addObserver(std::shared_ptr<TableObserver> observer)
{
    if (observer)
        observers_.push_back(std::move(observer));
}

void Table::removeObserver(const TableObserver* observer)
{
    std::erase_if(observers_, [observer](const auto& o) { return o.get() == observer; });
}

// ---------------------------------------------------------------------------
// Reading fields

std::string_view Table::rawField(int i) const
{
    if (i < 0 || i >= fieldCount())
        return {};
    return fieldBytes(field(i), current());
}

double Table::number(int i) const
{
    if (i < 0 || i >= fieldCount())
        return 0.0;
    return readNumber(field(i), current());
}

Date Table::date(int i) const
{
    if (i < 0 || i >= fieldCount() || field(i).type != FieldType::date)
        return {};
    return readDate(field(i), current());
}

bool Table::logical(int i) const
{
    if (i < 0 || i >= fieldCount() || field(i).type != FieldType::logical)
        return false;
    return readLogical(field(i), current());
}

Result<std::string> Table::memo(int i) const
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type != FieldType::memo)
        return wrongType(f, "M");
    auto block = readMemoBlock(f, current());
    if (!block.ok())
        return block.status();
    if (*block == 0)
        return std::string();
    if (!memo_)
        return Status::corruption(memoDamage_.empty() ? "no memo file" : memoDamage_);
    return memo_->read(*block);
}

bool Table::empty(int i) const
{
    if (i < 0 || i >= fieldCount())
        return true;
    const Field& f = field(i);
    if (f.type == FieldType::memo) {
        if (emptyField(f, current()))
            return true;
        auto text = memo(i);
        return text.ok() && emptyText(*text);
    }
    return emptyField(f, current());
}

std::string_view Table::text(std::string_view name) const { return rawField(fieldIndex(name)); }
double Table::number(std::string_view name) const { return number(fieldIndex(name)); }
Date Table::date(std::string_view name) const { return date(fieldIndex(name)); }
bool Table::logical(std::string_view name) const { return logical(fieldIndex(name)); }

Result<std::string> Table::memo(std::string_view name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        return Status::notFound("no field " + std::string(name) + " in " + path_.filename().string());
    return memo(i);
}

// ---------------------------------------------------------------------------
// Changing records

Status Table::checkWritable() const
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (Status s = dbf_->checkWritable(); !s.ok())
        return s;
    if (!memoDamage_.empty())
        return Status::corruption("damaged memo file makes the table read-only: " + memoDamage_);
    if (memo_ && memo_->format() != MemoFormat::fpt)
        return Status::notSupported("tables with DBT memo files are read-only: " + path_.string());
    // Only the versions we write ourselves are changed: another format's
    // extra bytes (Visual FoxPro's null flags) would not be kept right.
    const std::uint8_t version = dbf_->header().version;
    if (version != kVersionPlain && version != kVersionFoxMemo)
        return Status::notSupported("tables of this version are read-only: " + path_.string());
    return {};
}

Result<char*> Table::editable()
{
    if (dirty_)
        return edit_.data();
    if (Status s = checkWritable(); !s.ok())
        return s;
    if (eof_ || recno_ < 1 || recno_ > lastRec())
        return Status::invalidArgument("no current record (end of table)");
    if (unread_) {
        readDeferred();
        if (!deferredFailure_.ok())
            return std::exchange(deferredFailure_, Status());
    }
    edit_.assign(cur_, dbf_->recordLength());
    original_ = edit_;
    cur_ = edit_.data();
    dirty_ = true;
    return edit_.data();
}

Status Table::writeCurrent()
{
    bool written = false;
    if (Status s = writePending(written); !s.ok() || !written)
        return s;
    return announceWritten();
}

Status Table::writePending(bool& written)
{
    written = false;
    if (!dirty_)
        return {};
    if (Status s = checkWritable(); !s.ok())
        return s;
    const std::string_view before = pendingAppend_ ? std::string_view() : std::string_view(original_);
    for (const auto& o : observers_)
        if (Status s = o->recordWriting(*this, recno_, before, edit_); !s.ok())
            return s;
    // A record of an open batch goes to the file flagged deleted until the
    // batch is committed (DbfFile::beginHiddenAppends).
    if (Status s = dbf_->writeRecord(recno_, edit_.data()); !s.ok()) {
        // The change stays pending. A failed append counted nothing; a
        // failed rewrite may have written part of the record, so its old
        // image goes back. The observers hear whether the file is as it
        // was (the index can then drop its "being changed" mark).
        bool asBefore = pendingAppend_;
        if (!pendingAppend_)
            asBefore = dbf_->writeRecord(recno_, original_.data()).ok();
        for (const auto& o : observers_)
            o->recordNotWritten(*this, recno_, asBefore);
        return s;
    }
    const size_t len = dbf_->recordLength();
    if (cacheCount_ > 0 && recno_ >= cacheFirst_ && recno_ < cacheFirst_ + cacheCount_)
        std::memcpy(cache_.data() + static_cast<size_t>(recno_ - cacheFirst_) * len, edit_.data(), len);
    dirty_ = false;
    pendingAppend_ = false;
    original_.clear();
    written = true;
    return {};
}

Status Table::announceWritten()
{
    Status first;
    for (const auto& o : observers_) {
        Status s = o->recordWritten(*this, recno_, edit_);
        if (first.ok())
            first = s;
    }
    return first;
}

int Table::requireIndex(std::string_view name, Status& status) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        status = Status::invalidArgument("no field " + std::string(name) + " in " + path_.filename().string());
    return i;
}

Status Table::putText(int i, std::string_view value)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type == FieldType::memo)
        return putMemo(i, value);
    if (f.type != FieldType::character)
        return wrongType(f, "C");
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    writeText(f, *rec, value);
    return {};
}

Status Table::putNumber(int i, double value)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type != FieldType::numeric && f.type != FieldType::floating)
        return wrongType(f, "N");
    if (!formatNumber(value, f.width, f.decimals))
        return writeNumber(f, blank_.data(), value); // the error text; blank_ stays as it is
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    return writeNumber(f, *rec, value);
}

Status Table::putDate(int i, const Date& value)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type != FieldType::date)
        return wrongType(f, "D");
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    writeDate(f, *rec, value);
    return {};
}

Status Table::putLogical(int i, bool value)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type != FieldType::logical)
        return wrongType(f, "L");
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    writeLogical(f, *rec, value);
    return {};
}

Status Table::putMemo(int i, std::string_view value)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type != FieldType::memo)
        return wrongType(f, "M");
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    if (!memo_)
        return Status::corruption("no memo file");
    // A pointer that cannot be read is treated as none: the text gets new blocks.
    auto old = readMemoBlock(f, *rec);
    std::uint32_t reusable = old.ok() ? *old : 0;
    // The text the file's record points to stays as it is until the change
    // is committed: written over in place, a crash or a power cut before the
    // commit would leave the committed record with a text it never had.
    // Only blocks this change took itself are written over.
    if (reusable != 0 && !original_.empty()) {
        auto committed = readMemoBlock(f, original_.data());
        if (!committed.ok() || *committed == reusable)
            reusable = 0;
    }
    auto block = memo_->write(reusable, value);
    if (!block.ok())
        return block.status();
    writeMemoBlock(f, *rec, *block);
    return {};
}

Status Table::putRaw(int i, std::string_view bytes)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    const Field& f = field(i);
    if (f.type == FieldType::memo)
        return Status::invalidArgument("memo field " + f.name + " takes its text through putMemo");
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    writeText(f, *rec, bytes);
    return {};
}

Status Table::blankField(int i)
{
    if (i < 0 || i >= fieldCount())
        return Status::invalidArgument("no field " + std::to_string(i));
    if (field(i).type == FieldType::memo)
        return putMemo(i, "");
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    writeText(field(i), *rec, "");
    return {};
}

Status Table::putText(std::string_view name, std::string_view value)
{
    Status s;
    const int i = requireIndex(name, s);
    return i < 0 ? s : putText(i, value);
}

Status Table::putNumber(std::string_view name, double value)
{
    Status s;
    const int i = requireIndex(name, s);
    return i < 0 ? s : putNumber(i, value);
}

Status Table::putDate(std::string_view name, const Date& value)
{
    Status s;
    const int i = requireIndex(name, s);
    return i < 0 ? s : putDate(i, value);
}

Status Table::putLogical(std::string_view name, bool value)
{
    Status s;
    const int i = requireIndex(name, s);
    return i < 0 ? s : putLogical(i, value);
}

Status Table::putMemo(std::string_view name, std::string_view value)
{
    Status s;
    const int i = requireIndex(name, s);
    return i < 0 ? s : putMemo(i, value);
}

Status Table::appendBlank()
{
    if (Status s = flush(); !s.ok())
        return s;
    if (Status s = checkWritable(); !s.ok())
        return s;
    if (dbf_->recordCount() == UINT32_MAX)
        return Status::invalidArgument("table full");
    edit_ = blank_;
    original_.clear();
    pendingAppend_ = true;
    dirty_ = true;
    recno_ = dbf_->recordCount() + 1;
    cur_ = edit_.data();
    unread_ = false;
    bof_ = false;
    eof_ = false;
    return {};
}

Status Table::deleteRecord()
{
    if (batch_ && recno_ >= batchFirst_ && !eof_)
        return Status::invalidArgument("record " + std::to_string(recno_)
            + " belongs to a batch not yet committed and cannot be deleted: " + path_.filename().string());
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    (*rec)[0] = kDeletedFlag;
    return {};
}

Status Table::recall()
{
    auto rec = editable();
    if (!rec.ok())
        return rec.status();
    (*rec)[0] = kLiveFlag;
    return {};
}

Status Table::readyToWrite()
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (!deferredFailure_.ok())
        return std::exchange(deferredFailure_, Status());
    return {};
}

Status Table::flush()
{
    if (Status s = readyToWrite(); !s.ok())
        return s;
    return writeCurrent();
}

Status Table::notifyCommit(bool before)
{
    for (const auto& o : observers_) {
        Status s = before ? o->committing(*this) : o->committed(*this);
        if (!s.ok())
            return s;
    }
    return {};
}

Status Table::commit()
{
    if (batch_)
        return commitBatch();
    if (Status s = readyToWrite(); !s.ok())
        return s;
    // The memo texts reach the disk before the record that points at them
    // is even written: a power cut keeps unsynced writes in any order, and a
    // record must never point at text that could be lost.
    if (memo_ && memo_->dirty())
        if (Status s = memo_->sync(); !s.ok())
            return s;
    bool written = false;
    if (Status s = writePending(written); !s.ok())
        return s;
    // The observers (the indexes) take in the written record whatever
    // happens to the syncs: the file holds it.
    const auto takeIn = [&] {
        Status first = written ? announceWritten() : Status();
        if (Status s = notifyCommit(true); first.ok())
            first = s;
        return first;
    };
    // A written record reaches the disk while the observers take it in on
    // another thread: they need nothing from the disk, so a commit costs
    // the longer of the two instead of both.
    Status taken;
    std::function<Status()> aside;
    if (written && !observers_.empty())
        aside = takeIn;
    else
        taken = takeIn();
    if (Status s = dbf_->commit(aside); !s.ok())
        return s;
    if (!taken.ok())
        return taken;
    return notifyCommit(false);
}

Status Table::beginBatch()
{
    if (batch_)
        return Status::invalidArgument("a batch is open already");
    if (Status s = commit(); !s.ok())
        return s;
    if (Status s = checkWritable(); !s.ok())
        return s;
    batch_ = true;
    batchFirst_ = dbf_->recordCount() + 1;
    dbf_->beginHiddenAppends();
    if (index_)
        index_->beginBatch(batchFirst_);
    return {};
}

Status Table::commitBatch()
{
    // Until the header counts the batch it is not there: a failure on the
    // way gives it up.
    Status s = readyToWrite();
    if (s.ok() && memo_ && memo_->dirty())
        s = memo_->sync(); // the texts before any record that points at them
    bool written = false;
    if (s.ok())
        s = writePending(written);
    if (s.ok() && written)
        s = announceWritten();
    bool committed = false;
    if (s.ok())
        s = dbf_->commitHidden(committed);
    if (!committed) {
        // The batch is gone from the table in any case; s is the failure said.
        (void)abandonBatch();
        return s;
    }
    // The file holds the batch from here: a failure to finish it is said,
    // but the records stay (the next write or opening finishes it).
    batch_ = false;
    const Status keys = index_ ? index_->applyBatch() : Status();
    const Status counted = commit();
    return !s.ok() ? s : !keys.ok() ? keys : counted;
}

Status Table::abandonBatch()
{
    if (!batch_)
        return {};
    batch_ = false;
    dirty_ = false;
    pendingAppend_ = false;
    original_.clear();
    cacheCount_ = 0;
    if (index_)
        index_->abandonBatch();
    const Status cut = dbf_->cutBack(batchFirst_ - 1);
    toPhantom(false);
    return cut;
}

// ---------------------------------------------------------------------------
// Index orders

fs::path Table::indexPath() const { return siblingNoCase(path_, ".cdx"); }

int Table::orderCount() const { return index_ ? index_->orderCount() : 0; }

Status Table::selectOrder(std::string_view tagName)
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    const int n = index_ ? index_->findOrder(tagName) : -1;
    if (n < 0)
        return Status::notFound("no tag " + std::string(tagName) + " for " + path_.filename().string());
    return index_->setOrder(n);
}

Status Table::selectOrder(int n)
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (!index_) {
        if (n != 0)
            return Status::invalidArgument("no order " + std::to_string(n) + ": the table has no index");
        return {};
    }
    return index_->setOrder(n);
}

int Table::orderNumber() const { return index_ ? index_->orderNumber() : 0; }

std::string Table::orderName() const { return index_ ? index_->orderName() : std::string(); }

Result<bool> Table::seek(const KeyValue& value)
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (!index_ || index_->orderNumber() == 0)
        return Status::invalidArgument("seek needs an index order");
    return index_->seek(value);
}

Status Table::setTopScope(const KeyValue& value) { return index_ ? index_->setTopScope(value) : Status {}; }

Status Table::setBottomScope(const KeyValue& value) { return index_ ? index_->setBottomScope(value) : Status {}; }

Status Table::setScope(std::string_view text)
{
    if (Status s = setTopScope(KeyValue::ofText(std::string(text))); !s.ok())
        return s;
    return setBottomScope(KeyValue::ofText(std::string(text)));
}

void Table::clearScopes()
{
    if (index_)
        index_->clearScopes();
}

Result<std::uint64_t> Table::keyCount()
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (!index_) {
        // Record order without an index: the same counting as with one.
        if (!options_.deletedHidden && !filter_)
            return std::uint64_t { lastRec() };
        const std::uint32_t home = eof_ ? 0 : recno_;
        std::uint64_t n = 0;
        if (Status s = goTop(); !s.ok())
            return s;
        for (; !eof_; ++n)
            if (Status s = skip(1); !s.ok())
                return s;
        if (Status s = goTo(home); !s.ok())
            return s;
        return n;
    }
    return index_->keyCount();
}

Result<std::uint64_t> Table::keyPosition()
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (!index_) {
        if (eof_ || recno_ == 0)
            return std::uint64_t { 0 };
        if (!options_.deletedHidden && !filter_)
            return std::uint64_t { recno_ };
        if (!visible())
            return std::uint64_t { 0 };
        const std::uint32_t home = recno_;
        std::uint64_t n = 0;
        if (Status s = goTop(); !s.ok())
            return s;
        while (!eof_ && recno_ != home) {
            ++n;
            if (Status s = skip(1); !s.ok())
                return s;
        }
        if (Status s = goTo(home); !s.ok())
            return s;
        return n + 1;
    }
    return index_->keyPosition();
}

Status Table::goToKeyPosition(std::uint64_t n)
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (!index_) {
        if (n == 0)
            return goTo(0);
        if (Status s = goTop(); !s.ok())
            return s;
        return n > 1 ? skip(static_cast<long>(n - 1)) : Status {};
    }
    return index_->goToKeyPosition(n);
}

Status Table::createTag(const TagSpec& tagSpec, const std::function<bool(std::uint32_t)>& progress)
{
    return createTags({ tagSpec }, progress);
}

Status Table::createTags(
    const std::vector<TagSpec>& tagSpecs, const std::function<bool(std::uint32_t)>& progress, std::size_t sortBudget)
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (Status s = endBatchFirst(); !s.ok())
        return s;
    if (Status s = checkWritable(); !s.ok())
        return s;
    if (Status s = flush(); !s.ok())
        return s;
    if (!index_) {
        // The index file beside the table: opened when it is sound (its
        // other tags stay), made anew when missing or damaged.
        const fs::path cdx = indexPath();
        Result<std::shared_ptr<TableIndex>> index = Status::notFound("no index");
        if (fs::exists(cdx))
            index = TableIndex::open(*this, cdx);
        if (!index.ok())
            index = TableIndex::create(*this, cdx);
        if (!index.ok())
            return index.status();
        index_ = *index;
        addObserver(index_);
    }
    return index_->createTags(tagSpecs, progress, sortBudget);
}

Status Table::deleteTag(std::string_view name)
{
    if (Status s = endBatchFirst(); !s.ok())
        return s;
    if (!index_)
        return Status::notFound("no tag " + std::string(name) + ": the table has no index");
    return index_->deleteTag(name);
}

Status Table::deleteIndex()
{
    if (Status s = requireOpen(); !s.ok())
        return s;
    if (Status s = endBatchFirst(); !s.ok())
        return s;
    if (Status s = flush(); !s.ok())
        return s;
    if (index_) {
        order_.reset();
        removeObserver(index_.get());
        index_.reset();
    }
    std::error_code ec;
    fs::remove(indexPath(), ec);
    if (ec)
        return Status::ioError("cannot delete " + indexPath().string() + ": " + ec.message(), ec.value());
    if (!readOnly())
        return setStructuralIndexFlag(false);
    return {};
}

Status Table::readRecords(std::uint32_t first, std::uint32_t count, char* out)
{
    if (Status s = readyToMove(); !s.ok())
        return s;
    if (count == 0)
        return {};
    if (first < 1 || first + count - 1 > lastRec())
        return Status::invalidArgument("records outside the table");
    return readFromFile(first, count, out);
}

Status Table::readFromFile(std::uint32_t first, std::uint32_t count, char* out) const
{
    return dbf_->readRecords(first, count, out);
}

Status Table::setStructuralIndexFlag(bool present)
{
    if (Status s = checkWritable(); !s.ok())
        return s;
    const std::uint8_t flags = dbf_->header().tableFlags;
    dbf_->setTableFlags(present ? (flags | kFlagStructuralIndex) : (flags & ~kFlagStructuralIndex));
    return {};
}

Status Table::beginRewrite(Rewrite kind)
{
    if (Status s = endBatchFirst(); !s.ok())
        return s;
    if (Status s = flush(); !s.ok())
        return s;
    if (Status s = checkWritable(); !s.ok())
        return s;
    for (const auto& o : observers_)
        if (Status s = o->rewriting(*this, kind); !s.ok())
            return s;
    return {};
}

Status Table::endRewrite(Rewrite kind)
{
    for (const auto& o : observers_)
        if (Status s = o->rewritten(*this, kind); !s.ok())
            return s;
    return goTop();
}

Status Table::pack()
{
    if (Status s = beginRewrite(Rewrite::pack); !s.ok())
        return s;

    auto rep = ReplacementFile::create(path_);
    if (!rep.ok())
        return rep.status();
    File& out = rep->file();
    const size_t len = dbf_->recordLength();
    const std::uint32_t total = dbf_->recordCount();
    const std::uint64_t headerLength = dbf_->header().headerLength;
    std::vector<char> in(static_cast<size_t>(std::min(cacheCapacity_, std::max<std::uint32_t>(total, 1))) * len);
    std::vector<char> kept;
    kept.reserve(in.size());
    std::uint64_t offset = headerLength;
    std::uint32_t count = 0;
    for (std::uint32_t first = 1; first <= total;) {
        const std::uint32_t n = std::min(cacheCapacity_, total - first + 1);
        if (Status s = dbf_->readRecords(first, n, in.data()); !s.ok())
            return s;
        kept.clear();
        for (std::uint32_t k = 0; k < n; ++k) {
            const char* rec = in.data() + static_cast<size_t>(k) * len;
            if (rec[0] != kDeletedFlag) {
                kept.insert(kept.end(), rec, rec + len);
                ++count;
            }
        }
        if (!kept.empty()) {
            if (Status s = out.writeAt(offset, kept.data(), kept.size()); !s.ok())
                return s;
            offset += kept.size();
        }
        first += n;
    }
    const char eofByte = kEndOfFile;
    if (Status s = out.writeAt(offset, &eofByte, 1); !s.ok())
        return s;
    const std::string header = dbf_->headerImage(count);
    if (Status s = out.writeAt(0, header.data(), header.size()); !s.ok())
        return s;
    if (Status s = rep->commit(); !s.ok())
        return s;
    cacheCount_ = 0;
    if (Status s = dbf_->adopt(std::move(rep->file())); !s.ok())
        return s;
    return endRewrite(Rewrite::pack);
}

Status Table::zap()
{
    if (Status s = beginRewrite(Rewrite::zap); !s.ok())
        return s;

    auto rep = ReplacementFile::create(path_);
    if (!rep.ok())
        return rep.status();
    if (Status s = DbfFile::writeEmptyTable(rep->file(), dbf_->headerImage(0)); !s.ok())
        return s;
    std::optional<ReplacementFile> memoRep;
    if (memo_) {
        auto m = ReplacementFile::create(memo_->path());
        if (!m.ok())
            return m.status();
        const std::string image = MemoFile::emptyFptImage(memo_->blockSize());
        if (Status s = m->file().writeAt(0, image.data(), image.size()); !s.ok())
            return s;
        memoRep.emplace(std::move(*m));
    }
    // The table goes first: an empty table beside the old memo file is
    // consistent, while old records beside an emptied memo file would not be.
    if (Status s = rep->commit(); !s.ok())
        return s;
    cacheCount_ = 0;
    if (Status s = dbf_->adopt(std::move(rep->file())); !s.ok())
        return s;
    if (memoRep) {
        if (Status s = memoRep->commit(); !s.ok())
            return s;
        if (Status s = memo_->adopt(std::move(memoRep->file())); !s.ok())
            return s;
    }
    return endRewrite(Rewrite::zap);
}

} // namespace dbf
