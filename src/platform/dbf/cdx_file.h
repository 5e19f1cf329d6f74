// The pages of one open CDX file: reading and writing 512-byte pages, a
// bounded cache of decoded nodes, the free-page list and the headers. The
// trees of the tags (cdx_tree.h) and the index as a whole (cdx_index.h) work
// through this class and never touch the file themselves.
//
// Writes are held back: changed nodes and headers stay in memory, marked
// dirty, until flush() writes them (nodes first, headers last) and, when the
// options ask for it, syncs the file. A node pushed out of the cache is
// written first. Once a read finds damage or a write fails, the file keeps
// that status and refuses every later request, so nothing more is written
// through a damaged index; reopening it (or re-indexing) is the way out.
//
// Not thread-safe: one File is used by one thread at a time.
#pragma once

#include "platform/dbf/cdx_format.h"
#include "platform/dbf/index_status.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dbf::cdx {

using NodePtr = std::shared_ptr<Node>;

struct FileOptions {
    // Decoded nodes kept in memory, in bytes (about); at least a few pages.
    std::size_t cacheBytes = 4u << 20;
    // flush() ends with fdatasync(), so that what it wrote survives a crash
    // of the machine, not only of the process.
    bool syncOnFlush = true;
};

class File {
public:
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file. Fails with notFound when it does not exist, io
    // when it cannot be opened, corrupt when its size is not whole pages or
    // its free-page list is damaged.
    static IndexResult<std::unique_ptr<File>> open(const std::string& path, bool writable, const FileOptions& options = {});
    // Creates (or truncates) a file holding only an empty tag directory.
    static IndexResult<std::unique_ptr<File>> create(const std::string& path, const FileOptions& options = {});

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    std::uint64_t size() const { return size_; }
    const FileOptions& options() const { return options_; }

    // The sticky failure: ok until damage is found or a write fails.
    const IndexStatus& failure() const { return failure_; }
    // Records damage or an I/O failure (the first one is kept) and returns it.
    IndexStatus fail(IndexStatus status);

    // Reads the header at offset (pending changes included).
    IndexResult<Header> header(std::uint32_t offset);
    // Replaces the header at offset; written at the next flush.
    IndexStatus setHeader(std::uint32_t offset, const Header& header);

    // The node at offset, decoded with format: from the cache or the disk.
    // The pointer stays valid as long as it is held; while it is held the
    // node stays in the cache, so changes made through it are not lost.
    IndexResult<NodePtr> node(std::uint32_t offset, const KeyFormat& format);
    // Only the attributes and key count of the node at offset (cheap: no
    // decoding). Fails with corrupt when the count cannot fit the node.
    struct NodeInfo {
        std::uint16_t attributes = 0;
        std::uint32_t count = 0;
    };
    IndexResult<NodeInfo> nodeInfo(std::uint32_t offset, const KeyFormat& format);
    // A new empty node on a free page (or a new page at the end), dirty.
    IndexResult<NodePtr> newNode(const KeyFormat& format, std::uint16_t attributes);
    // Marks a node changed, to be written at the next flush.
    // REQUIRES: node came from node() or newNode() with this format.
    void markDirty(const NodePtr& node, const KeyFormat& format);
    // Returns the node's page to the free list (the node must not be used).
    IndexStatus freeNode(std::uint32_t offset);

    // Reserves pages at the end of the file (new headers).
    std::uint32_t appendPages(std::uint32_t count);
    // A page for a bulk build: from the free list, else at the end.
    IndexResult<std::uint32_t> allocatePage();
    // Writes bytes at offset now, bypassing the cache (bulk builds).
    IndexStatus writeDirect(std::uint32_t offset, const std::uint8_t* data, std::size_t length);
    // Forgets every cached node (after a bulk build replaced pages).
    void dropCache();

    // Writes every pending change; syncs when the options say so.
    IndexStatus flush();

    // Number of pages on the free list (for checks and tests).
    std::size_t freePageCount() const { return freePages_.size(); }

private:
    struct Cached {
        NodePtr node;
        KeyFormat format;
        bool dirty = false;
        std::uint64_t lastUse = 0;
        std::size_t bytes = 0;
    };

    File(int fd, std::string path, bool writable, const FileOptions& options, std::uint64_t size);
    IndexStatus readPage(std::uint32_t offset, std::uint8_t* page, std::size_t length = kPageSize);
    IndexStatus writePage(std::uint32_t offset, const std::uint8_t* page, std::size_t length = kPageSize);
    IndexStatus writeNode(Cached& entry);
    IndexStatus loadFreeList();
    IndexStatus evictIfNeeded();
    IndexStatus requireWritable();
    static std::size_t footprint(const Node& node);

    int fd_ = -1;
    std::string path_;
    bool writable_ = false;
    FileOptions options_;
    std::uint64_t size_ = 0;
    IndexStatus failure_;
    std::unordered_map<std::uint32_t, Cached> cache_;
    std::size_t cacheBytes_ = 0;
    std::uint64_t tick_ = 0;
    std::map<std::uint32_t, Header> pendingHeaders_;
    std::vector<std::uint32_t> freePages_; // the free list, head last
    std::size_t freeLinked_ = 0;           // leading free pages whose links are on disk
    bool freeListChanged_ = false;
};

} // namespace dbf::cdx
