// A compound CDX index of one table: its tags in creation order, each with
// its key and FOR expressions parsed against the table's fields; creating,
// replacing and deleting tags; keeping every tag current as records are
// added and changed; and writing a fresh copy of the whole index (pack, zap).
//
// The table calls snapshot() before a record changes and update() after, so
// that each tag moves the record from its old key to its new one, and a
// record enters or leaves a conditional tag as its fields change.
//
// Not thread-safe: one CdxIndex is used by one thread at a time.
#pragma once

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/cdx_tree.h"
#include "platform/dbf/expr.h"
#include "platform/dbf/key_sorter.h"
#include "platform/dbf/status.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

namespace tagbuild {
class Build;
}

// What a tag holds.
struct TagSpec {
    std::string name; // cut to 10 characters and stored in upper case
    std::string keyExpression;
    std::string forExpression; // empty: every record
    bool descending = false;
};

// The records of a table, for building tags.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual std::uint32_t recordCount() const = 0;
    // Makes record recno (1..recordCount()) readable. The returned record
    // stays valid until the next call.
    virtual Result<const RecordAccess*> record(std::uint32_t recno) = 0;
};

// A value to look for in a tag: text for character tags, a number for
// numeric tags, a date (YYYYMMDD text) for date tags.
struct KeyValue {
    std::string text;
    std::optional<double> number;

    static KeyValue ofText(std::string t) { return { std::move(t), std::nullopt }; }
    static KeyValue ofNumber(double n) { return { {}, n }; }
};

// One tag of an open index.
class CdxTag {
public:
    const std::string& name() const { return name_; }
    const std::string& keyExpression() const { return tree_->header().keyExpression; }
    const std::string& forExpression() const { return tree_->header().forExpression; }
    bool descending() const { return tree_->header().descending; }
    bool unique() const { return (tree_->header().options & cdx::kOptUnique) != 0; }
    ValueType keyType() const { return key_.type(); }
    std::uint16_t keyLength() const { return format_.length; }
    const cdx::KeyFormat& format() const { return format_; }
    cdx::Tree& tree() { return *tree_; }
    const Expression& keyExpr() const { return key_; }
    // The FOR condition; nullptr when the tag holds every record.
    const Expression* conditionExpr() const { return condition_ ? &*condition_ : nullptr; }

    // Whether the record belongs to the tag (its FOR condition holds); when
    // it does, its key in sort form is written to key (keyLength() bytes).
    bool evaluate(const RecordAccess& record, std::uint8_t* key) const;
    // The record's key whether or not it belongs to the tag.
    void keyOf(const RecordAccess& record, std::uint8_t* key) const;
    // True when the tag's condition keeps deleted records out.
    bool excludesDeleted() const { return condition_ && condition_->requiresNotDeleted(); }

    // The sort form of a value to seek or to bound a scope: as many bytes as
    // the value gives (text longer than the key is cut), the whole key for
    // numbers and dates. Fails with invalidArgument for a value of the wrong
    // kind (text on a numeric tag, a number on a character tag).
    Result<std::vector<std::uint8_t>> searchKey(const KeyValue& value) const;

private:
    friend class CdxIndex;
    friend class tagbuild::Build;
    std::string name_;
    Expression key_;
    KeyWriter keyWriter_; // character and date keys
    std::optional<Expression> condition_;
    cdx::KeyFormat format_;
    std::unique_ptr<cdx::Tree> tree_;
};

// The keys a record has in every tag, taken before and after a change.
class KeySnapshot {
public:
    bool member(std::size_t tag) const { return member_[tag] != 0; }
    const std::uint8_t* key(std::size_t tag) const { return keys_.data() + offsets_[tag]; }

private:
    friend class CdxIndex;
    std::uint64_t generation_ = 0;
    std::vector<std::uint8_t> keys_;
    std::vector<std::size_t> offsets_;
    std::vector<char> member_;
};

struct IndexOptions {
    cdx::FileOptions file;
    // Bytes of keys sorted in memory by a build, shared by all the tags it
    // makes (beyond it keys go to sorted runs in a scratch file), so a build's
    // memory is bounded whatever the number of records or tags.
    std::size_t sortBudget = 64u << 20;
    // Threads a build of several tags over a large table uses, the caller's
    // included: 0 (the default) for as many as the machine's processors
    // allow, up to a few; 1 for the caller's thread alone. With helpers the
    // records' keys are made and sorted on them (with more helpers than
    // tags, the keys of the tags with the longest keys in several parts at
    // once, merged when the tree is built), and the trees of new tags built
    // on them at once, each in chunks of pages of its own (the tags then walk
    // as a build on one thread makes them, their pages laid out otherwise).
    std::size_t buildThreads = 0;
};

class CdxIndex {
public:
    ~CdxIndex();
    CdxIndex(const CdxIndex&) = delete;
    CdxIndex& operator=(const CdxIndex&) = delete;

    // Opens an index file and parses every tag's expressions against layout.
    // Fails with notFound when the file does not exist; corrupt when it is
    // damaged, when a stored key length disagrees with its expression, or
    // when an expression cannot be evaluated (the engine could not keep such
    // a tag current); each asks for a re-index.
    static Result<std::unique_ptr<CdxIndex>> open(
        const std::string& path, const RecordLayout& layout, bool writable, const IndexOptions& options = {});
    // Creates an index file with no tags (replacing any file of that name).
    static Result<std::unique_ptr<CdxIndex>> create(
        const std::string& path, const RecordLayout& layout, const IndexOptions& options = {});
    // Deletes an index file; ok when there was none.
    static Status removeFile(const std::string& path);

    const std::string& path() const { return file_->path(); }
    const Status& failure() const { return file_->failure(); }
    cdx::Durability durability() const { return file_->options().durability; }

    // The tags in creation order.
    std::size_t tagCount() const { return tags_.size(); }
    // Changes whenever a tag is made, replaced or deleted.
    std::uint64_t generation() const { return generation_; }
    CdxTag& tag(std::size_t i) { return *tags_[i]; }
    const CdxTag& tag(std::size_t i) const { return *tags_[i]; }
    // The tag a name asks for: its first 10 characters, in any case, must be
    // the whole stored name. Returns its position or -1.
    int findTag(std::string_view name) const;

    // Builds a tag over every record of source; a tag of the same name is
    // replaced and keeps its place. progress runs after each record and may
    // return false to stop the build, leaving the tag with the records seen
    // so far (stopped is then set). Fails with invalidArgument, naming the
    // expression, when an expression does not parse or gives no usable key.
    Result<CdxTag*> createTag(const TagSpec& tagSpec, RecordSource& source,
        const std::function<bool(std::uint32_t recno)>& progress = {}, bool* stopped = nullptr);
    // Builds several tags in one pass over the records of source, as
    // createTag would one after another: every definition is checked first (a bad
    // one changes nothing), tags of the same name are replaced in place, the
    // others are added in the order given. progress runs once after each
    // record (not once per tag) and may stop the build, leaving every tag with
    // the records seen so far; it runs on the calling thread, in record
    // order, though the keys of a large table are made and sorted by a few
    // threads of the build's own. Fails like createTag, also for two specs of
    // one name. A failure while reading the records changes nothing; one
    // while writing the trees removes the tags it was making.
    Status createTags(const std::vector<TagSpec>& tagSpecs, RecordSource& source,
        const std::function<bool(std::uint32_t recno)>& progress = {}, bool* stopped = nullptr);
    // Deletes a tag; notFound when there is none of that name.
    Status deleteTag(std::string_view name);
    // The sort memory of the builds from now on (IndexOptions::sortBudget).
    void setSortBudget(std::size_t bytes) { options_.sortBudget = bytes; }
    std::size_t sortBudget() const { return options_.sortBudget; }

    // Writes a complete index with the same tags, built over source, to
    // another file (for pack and zap, which then swap the files).
    Status buildCopy(const std::string& path, RecordSource& source) const;

    // Keys of a record in every tag.
    KeySnapshot snapshot(const RecordAccess& record) const;
    // Moves record recno in every tag from its keys in before (nullptr for a
    // record new to the table) to those in after. A key that should be there
    // and is not means the index no longer matches the table: corrupt.
    Status update(std::uint32_t recno, const KeySnapshot* before, const KeySnapshot& after);

    // Writes pending changes (syncing them when the options say so; see
    // cdx_file.h).
    Status flush();
    // Marks the file as being changed now (see cdx_file.h), before a change
    // made elsewhere that the index will follow (a record written, a pack);
    // the mark stays until endChange().
    Status beginChange();
    // A table's commit: syncChanges() writes and syncs the index's changes
    // while the table syncs its own files, endChange() then removes the
    // mark (see cdx_file.h).
    Status syncChanges();
    Status endChange();
    // Writes everything, syncs and marks the file as cleanly closed (see
    // cdx_file.h); the index stays usable. The destructor does the same.
    Status close();

    // The specs of the tags in creation order.
    std::vector<TagSpec> specs() const;

private:
    friend class tagbuild::Build;
    CdxIndex(std::unique_ptr<cdx::File> file, const RecordLayout& layout, const IndexOptions& options);
    Status loadTags();
    Result<std::unique_ptr<CdxTag>> makeTag(
        const std::string& name, std::uint32_t headerOffset, const cdx::Header& header, bool fromFile) const;
    Status fillTags(std::vector<std::unique_ptr<CdxTag>>& made, const std::vector<cdx::Header>& headers,
        RecordSource& source, const std::function<bool(std::uint32_t)>& progress, bool* stopped);
    Status directoryInsert(const std::string& name, std::uint32_t headerOffset);
    Status directoryErase(const std::string& name, std::uint32_t headerOffset);

    std::unique_ptr<cdx::File> file_;
    const RecordLayout& layout_;
    IndexOptions options_;
    std::unique_ptr<cdx::Tree> directory_;
    std::vector<std::unique_ptr<CdxTag>> tags_;
    std::uint64_t generation_ = 1;
    std::vector<SortArena> sortArenas_; // kept from one tag build to the next
};

// A tag name as the file stores it: cut to 10 characters, upper case.
std::string normalTagName(std::string_view name);

} // namespace dbf
