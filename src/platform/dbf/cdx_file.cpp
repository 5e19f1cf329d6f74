// Page access, node cache, free pages and headers of a CDX file (see
// cdx_file.h).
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
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace dbf::cdx {

namespace {

Status ioError(const std::string& what, const std::string& path)
{
    return Status::ioError(what + " " + path + ": " + std::strerror(errno));
}

bool allZero(const std::uint8_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

} // namespace

File::File(int fd, std::string path, bool writable, const FileOptions& options, std::uint64_t size)
    : fd_(fd), path_(std::move(path)), writable_(writable), options_(options), size_(size), writtenSize_(size)
{
    if (options_.pages)
        options_.pages->attach();
}

File::~File()
{
    if (fd_ >= 0) {
        if (writable_ && failure_.ok())
            (void)close(); // a destructor cannot report: close() first to see the outcome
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
    struct stat st {};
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
    if (std::memcmp(first.data() + kChangingMarkOffset, kChangingMark, sizeof kChangingMark) == 0)
        return f->fail(Status::corruption("it was being changed when the program or the machine stopped"));
    s = f->loadFreeList();
    if (!s.ok())
        return s;
    return f;
}

Result<std::unique_ptr<File>> File::create(const std::string& path, const FileOptions& options)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return ioError("cannot create", path);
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
    if (options.durability == Durability::onClose)
        std::memcpy(image.data() + kChangingMarkOffset, kChangingMark, sizeof kChangingMark);
    f->marked_ = true; // a new file counts as being changed until closed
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
            failure_ = Status::corruption(                "the index " + path_ + " is damaged (" + status.message() + "); rebuild the indexes");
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
            options_.pages->refresh(id_, offset + static_cast<std::uint32_t>(at), at + kPageSize <= length ? page + at : nullptr);
    }
    if (!marked_ && options_.durability == Durability::onClose) {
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

// Puts the "being changed" mark into the first header and syncs it, before
// any other page of this session of changes is written.
Status File::markChanging()
{
    std::array<std::uint8_t, kPageSize> first {};
    Status s = readPage(0, first.data());
    if (!s.ok())
        return s;
    std::memcpy(first.data() + kChangingMarkOffset, kChangingMark, sizeof kChangingMark);
    marked_ = true; // so that the write below does not come back here
    s = writePage(0, first.data());
    if (!s.ok())
        return s;
    return sync();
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
        const bool inside = next % kPageSize == 0 && next >= kHeaderSize && next + static_cast<std::uint64_t>(kPageSize) <= size_;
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

std::size_t File::footprint(const Node& n)
{
    return sizeof(Node) + 64 + n.keys.capacity() + 4 * (n.recnos.capacity() + n.children.capacity());
}

Result<NodePtr> File::node(std::uint32_t offset, const KeyFormat& format)
{
    Result<Cached*> c = lookup(offset, format);
    if (!c.ok())
        return c.status();
    return c.value()->node;
}

Result<const Node*> File::peek(std::uint32_t offset, const KeyFormat& format)
{
    Result<Cached*> c = lookup(offset, format);
    if (!c.ok())
        return c.status();
    return static_cast<const Node*>(c.value()->node.get());
}

Result<bool> File::rawPage(std::uint32_t offset, std::uint8_t* page)
{
    if (!failure_.ok())
        return failure_;
    if (cached(offset))
        return false;
    Status s = readNodePage(offset, page);
    if (!s.ok())
        return s;
    return true;
}

Result<File::Cached*> File::lookup(std::uint32_t offset, const KeyFormat& format)
{
    if (!failure_.ok())
        return failure_;
    if (Cached* c = cached(offset)) {
        if (c->format.length != format.length || c->format.collated != format.collated)
            return fail(Status::corruption("page " + std::to_string(offset) + " shared by two tags"));
        touch(*c);
        return c;
    }
    std::array<std::uint8_t, kPageSize> page;
    Status s = readNodePage(offset, page.data());
    if (!s.ok())
        return s;
    s = evictIfNeeded();
    if (!s.ok())
        return s;
    NodePtr n = spareNode();
    s = decodeNode(page.data(), offset, format, size_, *n);
    if (!s.ok())
        return fail(s);
    return &enter(offset, std::move(n), format);
}

Result<File::NodeInfo> File::nodeInfo(std::uint32_t offset, const KeyFormat& format)
{
    if (!failure_.ok())
        return failure_;
    if (Cached* c = cached(offset))
        return NodeInfo { c->node->attributes, static_cast<std::uint32_t>(c->node->count()) };
    std::array<std::uint8_t, kPageSize> page {};
    Status s = readNodePage(offset, page.data());
    if (!s.ok())
        return s;
    const std::uint16_t attributes = getU16(page.data());
    const std::uint32_t count = getU16(page.data() + 2);
    const bool leaf = attributes & kAttrLeaf;
    const std::uint32_t bytes = page[kLeafDataStart - 1];
    if (attributes > (kAttrRoot | kAttrLeaf) || (!leaf && (count == 0 || count > interiorCapacity(format.length)))
        || (leaf && count > 0 && (bytes == 0 || count * bytes > kLeafSpace)))
        return fail(Status::corruption("node at " + std::to_string(offset) + ": key count beyond the node"));
    return NodeInfo { attributes, count };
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
    const auto outline = [&](const std::uint8_t* page, std::uint32_t offset, NodeOutline& o, std::vector<std::uint32_t>& into,
                             Status& why) {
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
                const ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(run.start + done));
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

Result<NodePtr> File::newNode(const KeyFormat& format, std::uint16_t attributes)
{
    Result<std::uint32_t> page = allocatePage();
    if (!page.ok())
        return page.status();
    const std::uint32_t offset = page.value();
    Status s = evictIfNeeded();
    if (!s.ok())
        return s;
    NodePtr n = spareNode();
    n->offset = offset;
    n->attributes = attributes;
    held_.erase(offset); // whatever the page held before is void
    Cached& c = enter(offset, n, format);
    c.dirty = true;
    dirty_.push_back(offset);
    return n;
}

NodePtr File::spareNode()
{
    if (spare_.empty())
        return std::make_shared<Node>();
    NodePtr n = std::move(spare_.back());
    spare_.pop_back();
    n->offset = 0;
    n->attributes = 0;
    n->left = n->right = kNoPage;
    n->keys.clear();
    n->recnos.clear();
    n->children.clear();
    n->packedBytes = Node::kUnknownSize;
    return n;
}

File::Cached& File::enter(std::uint32_t offset, NodePtr node, const KeyFormat& format)
{
    Cached* there = cached(offset);
    if (!there) {
        std::uint32_t slot = 0;
        if (freeEntries_.empty()) {
            slot = static_cast<std::uint32_t>(entries_.size());
            entries_.emplace_back();
        } else {
            slot = freeEntries_.back();
            freeEntries_.pop_back();
        }
        cacheIndex_.insert(offset, slot);
        there = &entries_[slot];
        there->slot = slot;
    } else {
        cacheBytes_ -= there->bytes;
        unlinkUse(*there);
    }
    Cached& c = *there;
    c.node = std::move(node);
    c.format = format;
    c.offset = offset;
    c.dirty = false;
    c.bytes = footprint(*c.node);
    cacheBytes_ += c.bytes;
    linkNewest(c);
    return c;
}

void File::forget(Cached& c)
{
    cacheBytes_ -= c.bytes;
    unlinkUse(c);
    // Only a node nobody holds may be used again.
    constexpr std::size_t kMaxSpare = 256;
    if (c.node.use_count() == 1 && spare_.size() < kMaxSpare)
        spare_.push_back(std::move(c.node));
    c.node.reset();
    c.dirty = false;
    c.bytes = 0;
    cacheIndex_.erase(c.offset);
    freeEntries_.push_back(c.slot);
}

void File::unlinkUse(Cached& c)
{
    if (c.newer)
        c.newer->older = c.older;
    else
        newest_ = c.older;
    if (c.older)
        c.older->newer = c.newer;
    else
        oldest_ = c.newer;
    c.newer = c.older = nullptr;
}

void File::linkNewest(Cached& c)
{
    c.newer = nullptr;
    c.older = newest_;
    if (newest_)
        newest_->newer = &c;
    else
        oldest_ = &c;
    newest_ = &c;
}

void File::touch(Cached& c)
{
    if (newest_ == &c)
        return;
    unlinkUse(c);
    linkNewest(c);
}

void File::markDirty(const NodePtr& n, const KeyFormat& format)
{
    Cached* found = cached(n->offset);
    if (!found || found->node != n) {
        // Held nodes are never evicted, so this only follows dropCache():
        // keep the node so that the change is written all the same.
        found = &enter(n->offset, n, format);
    }
    Cached& c = *found;
    if (!c.dirty) {
        // Offsets of nodes written since stay listed; the list is pruned
        // before it outgrows the cache.
        if (dirty_.size() > 2 * cacheIndex_.size() + 64)
            dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(),
                             [this](std::uint32_t o) {
                                 const Cached* d = cached(o);
                                 return !d || !d->dirty;
                             }),
                dirty_.end());
        dirty_.push_back(n->offset);
    }
    c.dirty = true;
    touch(c);
    const std::size_t bytes = footprint(*n);
    cacheBytes_ = cacheBytes_ - c.bytes + bytes;
    c.bytes = bytes;
}

Status File::relink(std::uint32_t offset, const KeyFormat& format, Side side, std::uint32_t was, std::uint32_t now)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    const auto broken = [&]() {
        return fail(Status::corruption("broken sibling links at " + std::to_string(offset)));
    };
    if (Cached* c = cached(offset)) {
        if (c->format.length != format.length || c->format.collated != format.collated)
            return fail(Status::corruption("page " + std::to_string(offset) + " shared by two tags"));
        const NodePtr n = c->node;
        std::uint32_t& link = side == Side::left ? n->left : n->right;
        if (link != was)
            return broken();
        link = now;
        markDirty(n, format);
        return {};
    }
    std::array<std::uint8_t, kPageSize> page;
    s = readNodePage(offset, page.data());
    if (!s.ok())
        return s;
    // The whole node is checked, as a read would, before its page is kept
    // changed: a damaged node is reported, never written back.
    s = checkNode(page.data(), offset, format, size_, scratch_);
    if (!s.ok())
        return fail(s);
    if ((side == Side::left ? scratch_.left : scratch_.right) != was)
        return broken();
    putU32(page.data() + (side == Side::left ? 4 : 8), now);
    return putPage(offset, page.data());
}

Status File::putPage(std::uint32_t offset, const std::uint8_t* page)
{
    Status s = requireWritable();
    if (!s.ok())
        return s;
    if (cached(offset))
        return Status::invalidArgument("page " + std::to_string(offset) + " is decoded: change the node");
    holdPage(offset, page);
    return evictIfNeeded();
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
    s = writePage(offset, data, length);
    if (!s.ok())
        return s;
    // A freshly built tree is mostly read next (a seek, the first screen of
    // a window): keep its whole pages, as a read would have.
    for (std::size_t at = 0; at + kPageSize <= length; at += kPageSize)
        keepPage(offset + static_cast<std::uint32_t>(at), data + at);
    return {};
}

void File::dropCache()
{
    cacheIndex_.clear();
    entries_.clear();
    freeEntries_.clear();
    newest_ = oldest_ = nullptr;
    cacheBytes_ = 0;
}

Status File::writeNode(Cached& c)
{
    std::array<std::uint8_t, kPageSize> page;
    if (!encodeNode(*c.node, c.format, page.data()))
        return fail(Status::corruption("node at " + std::to_string(c.node->offset) + " does not fit its page"));
    holdPage(c.node->offset, page.data());
    c.dirty = false;
    return {};
}

void File::holdPage(std::uint32_t offset, const std::uint8_t* page)
{
    if (held_.empty() && held_.capacity() == 0)
        held_.reserve(heldBudget() / kPageSize + 1024);
    held_.put(offset, page);
    // The store's copy, if any, is the disk's: bring it up to date.
    if (options_.pages)
        options_.pages->refresh(id_, offset, page);
}

Status File::writeHeld(bool release)
{
    if (held_.empty())
        return {};
    Status s = writeHeldPages(held_.offsets());
    if (!s.ok())
        return s;
    held_.clear(release);
    heldQueue_.clear();
    heldQueueAt_ = 0;
    return {};
}

Status File::writeHeldSlice()
{
    // A slice of the held pages in file order, taken from a list of them
    // made once and used up slice by slice (pages let go meanwhile are
    // passed over; pages held since wait for the next list).
    constexpr std::size_t kSlicePages = 512; // 256 KB
    std::vector<std::uint32_t> slice;
    slice.reserve(kSlicePages);
    while (slice.size() < kSlicePages) {
        if (heldQueueAt_ == heldQueue_.size()) {
            if (!slice.empty())
                break;
            heldQueue_ = held_.offsets();
            heldQueueAt_ = 0;
            if (heldQueue_.empty())
                return {};
        }
        const std::uint32_t offset = heldQueue_[heldQueueAt_++];
        if (held_.find(offset))
            slice.push_back(offset);
    }
    Status s = writeHeldPages(slice);
    if (!s.ok())
        return s;
    for (std::uint32_t offset : slice)
        held_.erase(offset);
    return {};
}

Status File::writeHeldPages(const std::vector<std::uint32_t>& offsets)
{
    // Neighbouring pages go out in one call, up to 256 KB each. A short gap
    // between two held pages is filled with the pages in between as the
    // store has them (the disk's own bytes: a freed page leaves the store),
    // so that a call writes a few more bytes instead of being split in two.
    constexpr std::size_t kMaxRun = 256u << 10;
    constexpr std::uint32_t kMaxGap = 8 * kPageSize;
    std::vector<std::uint8_t> run;
    run.reserve(kMaxRun + kMaxGap + kPageSize);
    std::uint32_t runStart = 0;
    for (std::size_t i = 0; i <= offsets.size(); ++i) {
        bool joins = false;
        if (i < offsets.size() && !run.empty() && run.size() < kMaxRun) {
            const std::uint64_t end = runStart + static_cast<std::uint64_t>(run.size());
            joins = offsets[i] == end;
            if (!joins && options_.pages && offsets[i] > end && offsets[i] - end <= kMaxGap) {
                const std::size_t before = run.size();
                run.resize(before + (offsets[i] - end));
                joins = true;
                for (std::size_t at = before; joins && at < run.size(); at += kPageSize)
                    joins = options_.pages->find(id_, runStart + static_cast<std::uint32_t>(at), run.data() + at);
                if (!joins)
                    run.resize(before);
            }
        }
        if (!run.empty() && !joins) {
            Status s = writePage(runStart, run.data(), run.size());
            if (!s.ok())
                return s;
            run.clear();
        }
        if (i == offsets.size())
            break;
        if (run.empty())
            runStart = offsets[i];
        const std::uint8_t* page = held_.find(offsets[i]);
        run.insert(run.end(), page, page + kPageSize);
    }
    return {};
}

std::uint32_t* File::OffsetMap::find(std::uint32_t offset)
{
    if (size_ == 0)
        return nullptr;
    for (std::size_t i = home(offset);; i = (i + 1) & (keys_.size() - 1)) {
        if (keys_[i] == offset)
            return &values_[i];
        if (keys_[i] == kEmpty)
            return nullptr;
    }
}

void File::OffsetMap::insert(std::uint32_t offset, std::uint32_t value)
{
    if ((size_ + 1) * 2 > keys_.size())
        grow();
    std::size_t i = home(offset);
    while (keys_[i] != kEmpty)
        i = (i + 1) & (keys_.size() - 1);
    keys_[i] = offset;
    values_[i] = value;
    ++size_;
}

void File::OffsetMap::erase(std::uint32_t offset)
{
    if (size_ == 0)
        return;
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = home(offset);
    while (keys_[i] != offset) {
        if (keys_[i] == kEmpty)
            return;
        i = (i + 1) & mask;
    }
    // Close the gap: move back every later entry of the run that may sit
    // at i (its home is not strictly between i and where it stands).
    for (std::size_t j = (i + 1) & mask; keys_[j] != kEmpty; j = (j + 1) & mask) {
        const std::size_t h = home(keys_[j]);
        if (((j - h) & mask) >= ((j - i) & mask)) {
            keys_[i] = keys_[j];
            values_[i] = values_[j];
            i = j;
        }
    }
    keys_[i] = kEmpty;
    --size_;
}

void File::OffsetMap::grow()
{
    std::vector<std::uint32_t> keys, values;
    keys.swap(keys_);
    values.swap(values_);
    const std::size_t capacity = std::max<std::size_t>(64, keys.size() * 2);
    unsigned bits = 0;
    while ((std::size_t { 1 } << bits) < capacity)
        ++bits;
    shift_ = 32 - bits;
    keys_.assign(capacity, kEmpty);
    values_.assign(capacity, 0);
    size_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != kEmpty)
            insert(keys[i], values[i]);
}

void File::OffsetMap::reset()
{
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    size_ = 0;
}

void File::OffsetMap::clear()
{
    std::vector<std::uint32_t>().swap(keys_);
    std::vector<std::uint32_t>().swap(values_);
    size_ = 0;
}

void File::HeldPages::put(std::uint32_t offset, const std::uint8_t* page)
{
    std::uint32_t* slot = index_.find(offset);
    if (!slot) {
        std::uint32_t fresh = 0;
        if (freeSlots_.empty()) {
            if (used_ == capacity_)
                reserve(std::max<std::size_t>(64, capacity_ * 2));
            fresh = static_cast<std::uint32_t>(used_++);
        } else {
            fresh = freeSlots_.back();
            freeSlots_.pop_back();
        }
        index_.insert(offset, fresh);
        std::memcpy(pages_.get() + std::size_t { fresh } * kPageSize, page, kPageSize);
        return;
    }
    std::memcpy(pages_.get() + std::size_t { *slot } * kPageSize, page, kPageSize);
}

void File::HeldPages::erase(std::uint32_t offset)
{
    const std::uint32_t* slot = index_.find(offset);
    if (!slot)
        return;
    freeSlots_.push_back(*slot);
    index_.erase(offset);
}

std::vector<std::uint32_t> File::HeldPages::offsets() const
{
    std::vector<std::uint32_t> out;
    out.reserve(index_.size());
    index_.forEach([&](std::uint32_t offset, std::uint32_t) { out.push_back(offset); });
    std::sort(out.begin(), out.end());
    return out;
}

void File::HeldPages::reserve(std::size_t count)
{
    if (count <= capacity_)
        return;
    // Not zero-filled: the system gives memory only as pages are written.
    std::unique_ptr<std::uint8_t[]> more(new std::uint8_t[count * kPageSize]);
    if (used_ > 0)
        std::memcpy(more.get(), pages_.get(), used_ * kPageSize);
    pages_ = std::move(more);
    capacity_ = count;
}

void File::HeldPages::clear(bool release)
{
    used_ = 0;
    freeSlots_.clear();
    if (release) {
        index_.clear();
        pages_.reset();
        capacity_ = 0;
        std::vector<std::uint32_t>().swap(freeSlots_);
    } else {
        index_.reset();
        // The memory stays: the next pages need no fresh memory faulted in.
    }
}

Status File::evictIfNeeded()
{
    const std::size_t budget = std::max<std::size_t>(options_.cacheBytes, 64 * 1024);
    if (cacheBytes_ > budget) {
        // Drop the least recently used nodes nobody holds until a small part
        // of the budget is free; changed ones are packed and held first.
        const std::size_t target = budget - budget / 32;
        for (Cached* c = oldest_; c && cacheBytes_ > target;) {
            Cached* newer = c->newer;
            if (c->node.use_count() == 1) {
                if (c->dirty) {
                    Status s = writeNode(*c);
                    if (!s.ok())
                        return s;
                }
                forget(*c);
            }
            c = newer;
        }
    }
    if (held_.size() * kPageSize > heldBudget())
        return writeHeldSlice();
    return {};
}

Status File::flush()
{
    if (!failure_.ok())
        return failure_;
    if (!writable_)
        return {};
    if (options_.durability == Durability::onClose) {
        // Nothing needs to reach the disk before close(), but the mark must
        // be there before the table's own changes are, or a crash could
        // leave a stale index that nothing flags.
        const bool changed = !dirty_.empty() || !held_.empty() || freeListChanged_ || !pendingHeaders_.empty() || size_ > writtenSize_;
        if (changed && !marked_)
            return markChanging();
        return {};
    }
    return writeOut();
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
        if (offset == 0 && marked_ && options_.durability == Durability::onClose)
            std::memcpy(bytes.data() + kChangingMarkOffset, kChangingMark, sizeof kChangingMark);
        Status s = writePage(offset, bytes.data(), bytes.size());
        if (!s.ok())
            return s;
    }
    pendingHeaders_.clear();
    // Pages reserved at the end but never written still belong to the file.
    if (size_ > writtenSize_) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < size_) {
            if (!marked_ && options_.durability == Durability::onClose) {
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
    if (!s.ok() || marked_ || options_.durability != Durability::onClose)
        return s;
    return markChanging();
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
    if (marked_ && options_.durability == Durability::onClose) {
        std::array<std::uint8_t, kPageSize> first {};
        s = readPage(0, first.data());
        if (!s.ok())
            return s;
        std::memset(first.data() + kChangingMarkOffset, 0, sizeof kChangingMark);
        s = writePage(0, first.data());
        if (!s.ok())
            return s;
        s = sync();
        if (!s.ok())
            return s;
    }
    marked_ = false;
    return {};
}

} // namespace dbf::cdx
