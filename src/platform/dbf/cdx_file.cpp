// A CDX file's pages: opening and creating the file, reading and writing
// pages, the "being changed" mark, syncs, free pages and headers, and the
// write-out at flush and close (see cdx_file.h). The cache of decoded
// nodes is in cdx_node_cache.cpp, the pages held for writing in
// cdx_held_pages.cpp, the map from page offsets in cdx_page_map.cpp.
//
// The free list: the header at offset 0 points at the first free page; each
// free page holds the offset of the next one in its first four bytes and
// zeros elsewhere (0 ends the list). A list whose pages do not look like that
// was written by an engine with other habits and is left alone rather than
// trusted, so that a foreign file's live pages can never be handed out.
#include "platform/dbf/cdx_file.h"
#include "platform/dbf/fileio.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace dbf::cdx {

namespace {

Status ioError(const std::string& what, const std::string& path)
{
    return Status::ioError(what + " " + path + ": " + std::strerror(errno), errno);
}

bool allZero(const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// The mark's bytes in the first header, from the boot id to the mark.
constexpr std::size_t kMarkBytesFrom = kMarkBootOffset;
constexpr std::size_t kMarkBytesTo = kChangingMarkOffset + sizeof kChangingMark;

// Writes the mark into a first page: on while a change is under way or the
// mark lasts between changes (with this boot's id), off otherwise.
void stampMark(std::uint8_t* first, bool underWay, bool lasting)
{
    std::memset(first + kMarkBytesFrom, 0, kMarkBytesTo - kMarkBytesFrom);
    if (!underWay && !lasting)
        return;
    std::memcpy(first + kChangingMarkOffset, kChangingMark, sizeof kChangingMark);
    if (const auto boot = currentBoot())
        std::memcpy(first + kMarkBootOffset, boot->data(), boot->size());
    if (underWay)
        std::memcpy(first + kChangeUnderWayOffset, kChangeUnderWay, sizeof kChangeUnderWay);
}

// How long a file stands unchanged before its lasting mark is taken off
// the disk: longer than the gap between the changes of a run (so that they
// need no sync to begin), short beside a person's pace, so that a power cut
// while the program waits for its user finds no mark.
constexpr std::chrono::milliseconds kSettleAfter { 200 };

} // namespace

bool cutShort(const std::uint8_t* first)
{
    if (std::memcmp(first + kChangingMarkOffset, kChangingMark, sizeof kChangingMark) != 0)
        return false;
    if (std::memcmp(first + kChangeUnderWayOffset, kChangeUnderWay, sizeof kChangeUnderWay) == 0)
        return true;
    const auto boot = currentBoot();
    return !boot || std::memcmp(first + kMarkBootOffset, boot->data(), boot->size()) != 0;
}

File::File(int fd, std::string path, bool writable, const FileOptions& options, std::uint64_t size)
    : fd_(fd)
    , path_(std::move(path))
    , writable_(writable)
    , options_(options)
    , size_(size)
    , writtenSize_(size)
{
    if (options_.pages)
        options_.pages->attach();
}

File::~File()
{
    if (fd_ >= 0) {
        if (writable_ && failure_.ok())
            (void)close(); // a destructor cannot report: close() first to see the outcome
        unmarkSync_.reset(); // it uses the descriptor
        {
            std::lock_guard lock(mark_->mutex);
            mark_->closed = true; // and so may the mark's settling
        }
        ::close(fd_);
    }
    if (options_.pages)
        options_.pages->detach();
}

Result<std::unique_ptr<File>> File::open(const std::string& path, bool writable, const FileOptions& options)
{
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Status::notFound("no index file " + path);
        return ioError("cannot open", path);
    }
    // Locked as the table is, against other programs as much as other opens.
    if (Status s = lockDescriptor(fd, writable ? Access::readWrite : Access::readOnly, path); !s.ok()) {
        ::close(fd);
        return s;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        Status s = ioError("cannot read", path);
        ::close(fd);
        return s;
    }
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::unique_ptr<File> f(new File(fd, path, writable, options, size));
    if (size < kHeaderSize + kPageSize || size % kPageSize != 0 || size > 0xFFFFFE00u)
        return f->fail(Status::corruption("size " + std::to_string(size) + " is not a whole number of pages"));
    std::array<std::uint8_t, kPageSize> first {};
    Status s = f->readPage(0, first.data());
    if (!s.ok())
        return s;
    if (cutShort(first.data()))
        return f->fail(Status::corruption("it was being changed when the program or the machine stopped"));
    if (writable && std::memcmp(first.data() + kChangingMarkOffset, kChangingMark, sizeof kChangingMark) == 0) {
        // A mark its writer left between two changes (killed, or another
        // engine closed the file): the index agrees with its table. Taken off
        // the disk now, or a power cut later would have it refused.
        stampMark(first.data(), false, false);
        if (Status w = writeAllAt(fd, path, 0, first.data(), kPageSize); !w.ok())
            return f->fail(w);
        if (Status w = syncDescriptor(fd, path); !w.ok())
            return f->fail(w);
    }
    s = f->loadFreeList();
    if (!s.ok())
        return s;
    return f;
}

Result<std::unique_ptr<File>> File::create(const std::string& path, const FileOptions& options)
{
    // Emptied only once it is locked: a file another program holds is left
    // as it is.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return ioError("cannot create", path);
    if (Status s = lockDescriptor(fd, Access::readWrite, path); !s.ok()) {
        ::close(fd);
        return s;
    }
    if (::ftruncate(fd, 0) != 0) {
        Status s = ioError("cannot create", path);
        ::close(fd);
        return s;
    }
    std::unique_ptr<File> f(new File(fd, path, true, options, 0));
    // The directory: its header, then an empty root leaf.
    f->size_ = kHeaderSize + kPageSize;
    Header dir;
    dir.root = kHeaderSize;
    dir.keyLength = kTagNameLength;
    dir.options = kOptCompact | kOptCompound | kOptDirectory;
    const KeyFormat dirFormat { static_cast<std::uint16_t>(kTagNameLength), false, ' ' };
    Node root;
    root.offset = kHeaderSize;
    root.attributes = kAttrRoot | kAttrLeaf;
    std::array<std::uint8_t, kHeaderSize + kPageSize> image {};
    encodeHeader(dir, image.data());
    encodeNode(root, dirFormat, image.data() + kHeaderSize);
    if (options.durability == Durability::onCommit)
        stampMark(image.data(), true, false);
    f->marked_ = true; // a new file counts as being changed until its first flush
    Status s = f->writePage(0, image.data(), image.size());
    if (!s.ok())
        return s;
    return f;
}

Status File::fail(Status status)
{
    if (failure_.ok() && !status.ok()) {
        failure_ = status;
        if (failure_.code() == Status::Code::corruption)
            failure_ = Status::corruption(
                "the index " + path_ + " is damaged (" + status.message() + "); rebuild the indexes");
    }
    return failure_.ok() ? status : failure_;
}

Status File::requireWritable()
{
    if (!failure_.ok())
        return failure_;
    if (!writable_)
        return Status::invalidArgument("index " + path_ + " is open read-only");
    return {};
}

Status File::readPage(std::uint32_t offset, std::uint8_t* page, std::size_t length)
{
    if (offset % kPageSize != 0 || offset + static_cast<std::uint64_t>(length) > size_)
        return fail(Status::corruption("page " + std::to_string(offset) + " outside the file"));
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, page + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(ioError("cannot read", path_));
        if (n == 0) {
            // Not yet written pages of a file being built read as zeros.
            std::memset(page + done, 0, length - done);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

void File::keepPage(std::uint32_t offset, const std::uint8_t* page)
{
    // Offset 0 is the directory's header, read and written on its own.
    if (offset != 0 && options_.pages)
        options_.pages->keep(id_, offset, page);
}

Status File::readNodePage(std::uint32_t offset, std::uint8_t* page)
{
    if (!held_.empty()) {
        if (const std::uint8_t* held = held_.find(offset)) {
            std::memcpy(page, held, kPageSize);
            return {};
        }
    }
    if (offset != 0 && options_.pages && options_.pages->find(id_, offset, page))
        return {};
    if (offset % kPageSize != 0 || offset + static_cast<std::uint64_t>(kPageSize) > size_)
        return fail(Status::corruption("page " + std::to_string(offset) + " outside the file"));
    // Read the aligned group of eight pages around it (neighbours in the
    // file are mostly neighbours in the tree).
    constexpr std::uint32_t kGroup = 8 * kPageSize;
    const std::uint32_t start = offset - offset % kGroup;
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(kGroup, size_ - start));
    std::array<std::uint8_t, kGroup> group {};
    Status s = readPage(start, group.data(), length);
    if (!s.ok())
        return s;
    // A page whose decoded node is cached (and maybe changed) may be kept
    // all the same: it is only read again after that node has been written,
    // which updates its slot. A held page is newer than the disk's.
    for (std::uint32_t at = 0; at < length; at += kPageSize)
        if (held_.empty() || !held_.find(start + at))
            keepPage(start + at, group.data() + at);
    std::memcpy(page, group.data() + (offset - start), kPageSize);
    return {};
}

Status File::writePage(std::uint32_t offset, const std::uint8_t* page, std::size_t length)
{
    // Keep the page cache in step with the disk.
    if (options_.pages) {
        for (std::size_t at = 0; at < length; at += kPageSize)
            options_.pages->refresh(
                id_, offset + static_cast<std::uint32_t>(at), at + kPageSize <= length ? page + at : nullptr);
    }
    return writeUncached(offset, page, length);
}

Status File::writeUncached(std::uint32_t offset, const std::uint8_t* page, std::size_t length)
{
    if (!marked_ && options_.durability == Durability::onCommit) {
        Status s = markChanging();
        if (!s.ok())
            return s;
    }
    unsynced_ = true;
    if (Status s = writeAllAt(fd_, path_, offset, page, length); !s.ok())
        return fail(s);
    return {};
}

Status File::sync()
{
    if (options_.durability != Durability::none)
        if (Status s = syncDescriptor(fd_, path_); !s.ok())
            return fail(s);
    unsynced_ = false;
    return {};
}

// Puts the "being changed" mark into the first header, before any other
// page of this change is written, and syncs it unless it lasts on the disk
// from the changes before.
Status File::markChanging()
{
    std::lock_guard lock(mark_->mutex);
    mark_->settleWanted = false;
    marked_ = true; // the writes below do not come back here
    if (Status s = writeMark(true, mark_->lasting); !s.ok())
        return s;
    if (mark_->lasting)
        return {};
    if (Status s = sync(); !s.ok())
        return s;
    // Without a boot id a kill could not be told from a power cut: the mark
    // goes with each change, as the refusal of a marked file then asks.
    mark_->lasting = currentBoot().has_value();
    return {};
}

Status File::writeMark(bool underWay, bool lasting)
{
    std::array<std::uint8_t, kPageSize> first {};
    if (Status s = readPage(0, first.data()); !s.ok())
        return s;
    stampMark(first.data(), underWay, lasting);
    if (options_.pages)
        options_.pages->refresh(id_, 0, first.data());
    unsynced_ = true;
    if (Status s = writeAllAt(fd_, path_, 0, first.data(), kPageSize); !s.ok())
        return fail(s);
    return {};
}

void File::settleLater()
{
    mark_->settleWanted = true;
    const auto settle = [state = mark_, fd = fd_, path = path_, pages = options_.pages, id = id_] {
        std::lock_guard lock(state->mutex);
        if (!state->settleWanted || state->closed)
            return; // a change came first, or the file was closed
        state->settleWanted = false;
        state->lasting = false; // whatever follows, the next change syncs its mark
        std::array<std::uint8_t, kPageSize> first {};
        if (::pread(fd, first.data(), first.size(), 0) != static_cast<ssize_t>(first.size()))
            return; // the mark stays: the next start re-indexes, no worse
        stampMark(first.data(), false, false);
        if (pages)
            pages->refresh(id, 0, first.data());
        if (writeAllAt(fd, path, 0, first.data(), first.size()).ok())
            // Unsynced, it only makes the file look changed after a cut.
            (void)syncDescriptor(fd, path);
    };
    runWhenIdle(mark_.get(), std::chrono::steady_clock::now() + kSettleAfter, settle);
}

Status File::loadFreeList()
{
    std::array<std::uint8_t, kPageSize> page {};
    Status s = readPage(0, page.data());
    if (!s.ok())
        return s;
    std::vector<std::uint32_t> chain;
    std::uint32_t next = getU32(page.data() + 4);
    const std::uint64_t maxPages = size_ / kPageSize;
    while (next != 0 && next != kNoPage) {
        const bool inside
            = next % kPageSize == 0 && next >= kHeaderSize && next + static_cast<std::uint64_t>(kPageSize) <= size_;
        if (!inside || chain.size() >= maxPages)
            return fail(Status::corruption("damaged free page list"));
        std::array<std::uint8_t, kPageSize> free {};
        s = readPage(next, free.data());
        if (!s.ok())
            return s;
        if (!allZero(free.data() + 4, kPageSize - 4)) {
            chain.clear(); // not a list of this engine's making: leave it alone
            break;
        }
        chain.push_back(next);
        next = getU32(free.data());
    }
    std::sort(chain.begin(), chain.end());
    if (std::adjacent_find(chain.begin(), chain.end()) != chain.end())
        return fail(Status::corruption("loop in the free page list"));
    // Keep the on-disk order, head last.
    freePages_.clear();
    next = getU32(page.data() + 4);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        freePages_.push_back(next);
        std::array<std::uint8_t, 4> link {};
        s = readPage(next, link.data(), 4);
        if (!s.ok())
            return s;
        next = getU32(link.data());
    }
    std::reverse(freePages_.begin(), freePages_.end());
    freeLinked_ = freePages_.size();
    return {};
}

Result<Header> File::header(std::uint32_t offset)
{
    if (!failure_.ok())
        return failure_;
    if (auto it = pendingHeaders_.find(offset); it != pendingHeaders_.end())
        return it->second;
    std::array<std::uint8_t, kHeaderSize> bytes {};
    if (offset % kPageSize != 0 || offset + static_cast<std::uint64_t>(kHeaderSize) > size_)
        return fail(Status::corruption("tag header " + std::to_string(offset) + " outside the file"));
    Status s = readPage(offset, bytes.data(), bytes.size());
    if (!s.ok())
        return s;
    Result<Header> h = decodeHeader(bytes.data(), size_);
    if (!h.ok() && h.status().code() == Status::Code::corruption)
        return fail(Status::corruption("header at " + std::to_string(offset) + ": " + h.status().message()));
    return h;
}

Status File::setHeader(std::uint32_t offset, const Header& header)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    pendingHeaders_[offset] = header;
    return {};
}

Status File::outlines(const std::vector<std::uint32_t>& offsets, const KeyFormat& format, std::vector<NodeOutline>& out,
    std::vector<std::uint32_t>& children)
{
    if (!failure_.ok())
        return failure_;
    const auto pageInside = [this](std::uint32_t o) {
        return o % kPageSize == 0 && o >= kPageSize && o + static_cast<std::uint64_t>(kPageSize) <= size_;
    };
    out.assign(offsets.size(), {});
    std::vector<std::size_t> onDisk;
    const std::size_t entry = format.length + 8u;
    // Takes one page apart; false, with why set, when it cannot be right.
    const auto outline = [&](const std::uint8_t* page, std::uint32_t offset, NodeOutline& o,
                             std::vector<std::uint32_t>& into, Status& why) {
        const std::uint16_t attributes = getU16(page);
        const std::uint32_t count = getU16(page + 2);
        const bool leaf = attributes & kAttrLeaf;
        const std::uint32_t bytes = page[kLeafDataStart - 1];
        if (attributes > (kAttrRoot | kAttrLeaf) || (!leaf && (count == 0 || count > interiorCapacity(format.length)))
            || (leaf && count > 0 && (bytes == 0 || count * bytes > kLeafSpace))) {
            why = Status::corruption("node at " + std::to_string(offset) + ": key count beyond the node");
            return false;
        }
        o = { attributes, count, into.size() };
        if (leaf)
            return true;
        for (std::uint32_t c = 0; c < count; ++c) {
            const std::uint32_t child = getU32BE(page + kInteriorDataStart + c * entry + format.length + 4);
            if (!pageInside(child) || child == offset) {
                why = Status::corruption("node at " + std::to_string(offset) + ": child pointer outside the file");
                return false;
            }
            into.push_back(child);
        }
        return true;
    };
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        if (Cached* c = cached(offsets[i])) {
            const Node& n = *c->node;
            out[i] = { n.attributes, static_cast<std::uint32_t>(n.count()), children.size() };
            children.insert(children.end(), n.children.begin(), n.children.end());
        } else if (const std::uint8_t* held = held_.find(offsets[i])) {
            Status why;
            if (!outline(held, offsets[i], out[i], children, why))
                return fail(why);
        } else if (!pageInside(offsets[i])) {
            return fail(Status::corruption("page " + std::to_string(offsets[i]) + " outside the file"));
        } else {
            onDisk.push_back(i);
        }
    }
    std::sort(onDisk.begin(), onDisk.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    // Pages up to 8 KB apart are read together (copying the gap costs less
    // than a call); one read is at most 256 KB.
    constexpr std::uint32_t kGap = 16 * kPageSize;
    constexpr std::uint32_t kMaxRead = 256u << 10;
    struct Run {
        std::size_t first, last; // onDisk[first..last)
        std::uint32_t start, end;
    };
    std::vector<Run> runs;
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < onDisk.size();) {
        Run r { k, k + 1, offsets[onDisk[k]], offsets[onDisk[k]] + kPageSize };
        for (; r.last < onDisk.size(); ++r.last) {
            const std::uint32_t o = offsets[onDisk[r.last]];
            if (o > r.end + kGap || o + kPageSize - r.start > kMaxRead)
                break;
            r.end = std::max(r.end, o + kPageSize);
        }
        total += r.end - r.start;
        runs.push_back(r);
        k = r.last;
    }

    // One part of the runs, read and taken apart; children go to a list of
    // the part's own (firstChild counts from its start). No member of the
    // File is changed, so parts can run side by side.
    struct Part {
        std::size_t firstRun = 0, lastRun = 0;
        std::vector<std::uint32_t> children;
        Status status;
    };
    const auto work = [&](Part& part) {
        std::vector<std::uint8_t> buffer;
        for (std::size_t r = part.firstRun; r < part.lastRun; ++r) {
            const Run& run = runs[r];
            buffer.resize(run.end - run.start);
            std::size_t done = 0;
            while (done < buffer.size()) {
                const ssize_t n
                    = ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(run.start + done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    part.status = ioError("cannot read", path_);
                    return;
                }
                if (n == 0) {
                    std::memset(buffer.data() + done, 0, buffer.size() - done); // reserved, not yet written
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            for (std::size_t k = run.first; k < run.last; ++k) {
                const std::size_t i = onDisk[k];
                const std::uint32_t offset = offsets[i];
                const std::uint8_t* page = buffer.data() + (offset - run.start);
                if (!outline(page, offset, out[i], part.children, part.status))
                    return;
            }
        }
    };
    // A big level (the leaves of a long tag: tens of megabytes) is read by a
    // few threads at once; the copying from the system's cache is most of
    // its cost.
    constexpr std::uint64_t kBytesPerThread = 8u << 20;
    const std::size_t threads = static_cast<std::size_t>(std::clamp<std::uint64_t>(total / kBytesPerThread, 1, 4));
    std::vector<Part> parts(std::min(threads, std::max<std::size_t>(runs.size(), 1)));
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p].firstRun = runs.size() * p / parts.size();
        parts[p].lastRun = runs.size() * (p + 1) / parts.size();
    }
    std::vector<std::thread> helpers;
    std::size_t started = 1;
    for (; started < parts.size(); ++started) {
        try {
            helpers.emplace_back(work, std::ref(parts[started]));
        } catch (const std::system_error&) {
            break; // no more threads: the parts left are read here
        }
    }
    work(parts[0]);
    for (std::size_t p = started; p < parts.size(); ++p)
        work(parts[p]);
    for (std::thread& t : helpers)
        t.join();
    for (const Part& part : parts) {
        if (!part.status.ok())
            return fail(part.status);
        const std::size_t base = children.size();
        for (std::size_t r = part.firstRun; r < part.lastRun; ++r)
            for (std::size_t k = runs[r].first; k < runs[r].last; ++k)
                out[onDisk[k]].firstChild += base;
        children.insert(children.end(), part.children.begin(), part.children.end());
    }
    return {};
}

Result<std::uint32_t> File::allocatePage()
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    if (freePages_.empty())
        return appendPages(1);
    const std::uint32_t offset = freePages_.back();
    freePages_.pop_back();
    freeLinked_ = std::min(freeLinked_, freePages_.size());
    freeListChanged_ = true;
    return offset;
}

Status File::freeNode(std::uint32_t offset)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    if (Cached* c = cached(offset))
        forget(*c);
    held_.erase(offset);
    // The store keeps only what the disk holds or what is held to be
    // written: the page's last contents are void now.
    if (options_.pages)
        options_.pages->refresh(id_, offset, nullptr);
    freePages_.push_back(offset);
    freeListChanged_ = true;
    return {};
}

std::uint32_t File::appendPages(std::uint32_t count)
{
    const std::uint32_t offset = static_cast<std::uint32_t>(size_);
    size_ += static_cast<std::uint64_t>(count) * kPageSize;
    return offset;
}

Status File::writeDirect(std::uint32_t offset, const std::uint8_t* data, std::size_t length)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    if (!held_.empty())
        for (std::size_t at = 0; at < length; at += kPageSize)
            held_.erase(offset + static_cast<std::uint32_t>(at));
    s = writeUncached(offset, data, length);
    if (!s.ok())
        return s;
    keepWritten(offset, data, length);
    return {};
}

Status File::readyForFreshWrites()
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    if (!marked_ && options_.durability == Durability::onCommit) {
        s = markChanging();
        if (!s.ok())
            return s;
    }
    unsynced_ = true;
    return {};
}

Status File::writeFresh(std::uint32_t offset, const std::uint8_t* data, std::size_t length) const
{
    if (Status s = writeAllAt(fd_, path_, offset, data, length); !s.ok())
        return s;
    keepWritten(offset, data, length);
    return {};
}

void File::startWriteBack() const
{
    if (options_.durability != Durability::none)
        (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); // only advice: the sync still follows
}

void File::keepWritten(std::uint32_t offset, const std::uint8_t* data, std::size_t length) const
{
    // A freshly built tree is mostly read next (a seek, the first screen of
    // a window): keep its whole pages, as a read would have (which also
    // replaces what the cache held of them); a part of a page is forgotten.
    if (!options_.pages)
        return;
    const std::size_t whole = length / kPageSize;
    const std::size_t skip = offset == 0 && whole > 0 ? 1 : 0; // the directory's header: see keepPage
    options_.pages->keepRun(
        id_, offset + static_cast<std::uint32_t>(skip * kPageSize), data + skip * kPageSize, whole - skip);
    if (skip)
        options_.pages->refresh(id_, 0, data);
    if (length % kPageSize)
        options_.pages->refresh(id_, offset + static_cast<std::uint32_t>(whole * kPageSize), nullptr);
}

Status File::flush()
{
    if (options_.durability == Durability::onCommit)
        return changeHeld_ ? syncChanges() : endChange();
    if (!failure_.ok())
        return failure_;
    return writable_ ? writeOut() : Status();
}

Status File::syncChanges()
{
    if (options_.durability != Durability::onCommit)
        return flush();
    if (!failure_.ok())
        return failure_;
    if (!writable_)
        return {};
    if (changed() && !marked_)
        if (Status s = markChanging(); !s.ok())
            return s;
    if (Status s = writeOut(); !s.ok())
        return s;
    return unsynced_ ? sync() : Status();
}

Status File::endChange()
{
    if (options_.durability != Durability::onCommit)
        return flush();
    if (Status s = syncChanges(); !s.ok() || !writable_)
        return s;
    changeHeld_ = false;
    if (!marked_)
        return {};
    if (Status s = unmark(); !s.ok())
        return s;
    {
        std::lock_guard lock(mark_->mutex);
        if (mark_->lasting) {
            // The end of the change need never reach the disk (see
            // cutShort): only this boot reads it.
            unsynced_ = false;
            settleLater();
            return {};
        }
    }
    // The removal need not be waited for: until it reaches the disk the file
    // only looks more changed than it is (every committed key is there). It
    // is synced at once all the same, on the side, so that a power cut
    // while the program is idle leaves no mark for the next start to
    // refuse. (The thread runs one piece of work after another: emplace
    // waits for the previous sync, long done by the next commit.)
    const int fd = fd_;
    const std::string path = path_;
    unmarkSync_.emplace(runAside([fd, path] { return syncDescriptor(fd, path); }));
    unsynced_ = false;
    return {};
}

Status File::writeOut(bool release)
{
    if (!failure_.ok())
        return failure_;
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    for (std::uint32_t offset : dirty_) {
        Cached* c = cached(offset);
        if (!c || !c->dirty)
            continue; // packed when it left the cache, or freed
        Status s = writeNode(*c);
        if (!s.ok())
            return s;
    }
    dirty_.clear();
    Status held = writeHeld(release);
    if (!held.ok())
        return held;
    if (freeListChanged_) {
        // Write the links of the pages freed since the last flush (those
        // below freeLinked_ are on disk already) and the list's head.
        for (std::size_t i = freeLinked_; i < freePages_.size(); ++i) {
            std::array<std::uint8_t, kPageSize> page {};
            putU32(page.data(), i == 0 ? 0 : freePages_[i - 1]);
            Status s = writePage(freePages_[i], page.data());
            if (!s.ok())
                return s;
        }
        Result<Header> dir = header(0);
        if (!dir.ok())
            return dir.status();
        dir->freeList = freePages_.empty() ? 0 : freePages_.back();
        pendingHeaders_[0] = dir.value();
        freeLinked_ = freePages_.size();
        freeListChanged_ = false;
    }
    for (const auto& [offset, h] : pendingHeaders_) {
        std::array<std::uint8_t, kHeaderSize> bytes {};
        encodeHeader(h, bytes.data());
        std::unique_lock<std::mutex> lock;
        if (offset == 0 && options_.durability == Durability::onCommit) {
            if (!marked_)
                if (Status s = markChanging(); !s.ok())
                    return s;
            lock = std::unique_lock(mark_->mutex);
            stampMark(bytes.data(), marked_, mark_->lasting);
        }
        Status s = writePage(offset, bytes.data(), bytes.size());
        if (!s.ok())
            return s;
    }
    pendingHeaders_.clear();
    // Pages reserved at the end but never written still belong to the file.
    if (size_ > writtenSize_) {
        struct stat st { };
        if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < size_) {
            if (!marked_ && options_.durability == Durability::onCommit) {
                Status s = markChanging();
                if (!s.ok())
                    return s;
            }
            if (Status s = truncateDescriptor(fd_, path_, size_); !s.ok())
                return fail(s);
            unsynced_ = true;
        }
        writtenSize_ = size_;
    }
    if (unsynced_ && options_.durability == Durability::everyFlush)
        return sync();
    return {};
}

Status File::beginChange()
{
    Status s = requireWritable();
    if (!s.ok() || options_.durability != Durability::onCommit)
        return s;
    changeHeld_ = true;
    return marked_ ? Status() : markChanging();
}

Status File::unmark()
{
    std::lock_guard lock(mark_->mutex);
    if (Status s = writeMark(false, mark_->lasting); !s.ok())
        return s;
    marked_ = false;
    return {};
}

Status File::close()
{
    if (!writable_)
        return failure_;
    if (!failure_.ok())
        return failure_;
    Status s = writeOut(true);
    if (!s.ok())
        return s;
    if (unsynced_ || marked_) {
        s = sync();
        if (!s.ok())
            return s;
    }
    if (options_.durability == Durability::onCommit) {
        std::lock_guard lock(mark_->mutex);
        mark_->settleWanted = false;
        if (marked_ || mark_->lasting) {
            s = writeMark(false, false);
            if (s.ok())
                s = sync();
            if (!s.ok())
                return s;
            mark_->lasting = false;
        }
    }
    marked_ = false;
    changeHeld_ = false;
    return {};
}

} // namespace dbf::cdx
