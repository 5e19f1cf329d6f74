// A table's compound index: tag directory, tags and upkeep (see
// cdx_index.h; the builds of tags in cdx_tag_build.cpp).
#include "platform/dbf/cdx_index.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/key_sorter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dbf {

namespace {

constexpr cdx::KeyFormat kDirectoryFormat { static_cast<std::uint16_t>(cdx::kTagNameLength), false, ' ' };

std::string directoryKey(const std::string& name)
{
    std::string key = name;
    key.resize(cdx::kTagNameLength, ' ');
    return key;
}

} // namespace

std::string normalTagName(std::string_view name)
{
    std::string out;
    for (char c : name.substr(0, cdx::kTagNameLength))
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// ---- CdxTag ----

bool CdxTag::evaluate(const RecordAccess& record, std::uint8_t* key) const
{
    if (condition_ && !condition_->evalLogical(record))
        return false;
    keyOf(record, key);
    return key_.type() != ValueType::logical;
}

void CdxTag::keyOf(const RecordAccess& record, std::uint8_t* key) const
{
    switch (key_.type()) {
    case ValueType::character:
        keyWriter_.write(record, key); // straight to sort form
        break;
    case ValueType::numeric: {
        const auto bytes = cdx::encodeNumber(key_.evalNumber(record));
        std::memcpy(key, bytes.data(), bytes.size());
        break;
    }
    case ValueType::date: {
        unsigned char date[8];
        keyWriter_.write(record, date);
        const auto bytes = cdx::encodeNumber(cdx::julianDay(reinterpret_cast<const char*>(date)));
        std::memcpy(key, bytes.data(), bytes.size());
        break;
    }
    case ValueType::logical:
        break; // never made: createTag refuses logical keys
    }
}

Result<std::vector<std::uint8_t>> CdxTag::searchKey(const KeyValue& value) const
{
    std::vector<std::uint8_t> out;
    switch (key_.type()) {
    case ValueType::character: {
        if (value.number)
            return Status::invalidArgument("tag " + name_ + " holds text, not numbers");
        const std::size_t n = std::min<std::size_t>(value.text.size(), format_.length);
        out.assign(value.text.begin(), value.text.begin() + static_cast<std::ptrdiff_t>(n));
        if (format_.collated)
            toCollationWeights(out.data(), out.size(), out.data());
        return out;
    }
    case ValueType::numeric: {
        if (!value.number)
            return Status::invalidArgument("tag " + name_ + " holds numbers, not text");
        const auto bytes = cdx::encodeNumber(*value.number);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    case ValueType::date: {
        double day = value.number ? *value.number : 0;
        if (!value.number) {
            if (value.text.size() < 8)
                return Status::invalidArgument("a date is sought as YYYYMMDD");
            day = cdx::julianDay(value.text.data());
        }
        const auto bytes = cdx::encodeNumber(day);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    case ValueType::logical:
        break;
    }
    return Status::notSupported("tag " + name_ + " has no usable key");
}

// ---- CdxIndex ----

CdxIndex::CdxIndex(std::unique_ptr<cdx::File> file, const RecordLayout& layout, const IndexOptions& options)
    : file_(std::move(file))
    , layout_(layout)
    , options_(options)
{
}

CdxIndex::~CdxIndex() = default; // the file closes itself

Result<std::unique_ptr<CdxIndex>> CdxIndex::open(
    const std::string& path, const RecordLayout& layout, bool writable, const IndexOptions& options)
{
    Result<std::unique_ptr<cdx::File>> file = cdx::File::open(path, writable, options.file);
    if (!file.ok())
        return file.status();
    std::unique_ptr<CdxIndex> index(new CdxIndex(std::move(file.value()), layout, options));
    Status s = index->loadTags();
    if (!s.ok())
        return s;
    return index;
}

Result<std::unique_ptr<CdxIndex>> CdxIndex::create(
    const std::string& path, const RecordLayout& layout, const IndexOptions& options)
{
    Result<std::unique_ptr<cdx::File>> file = cdx::File::create(path, options.file);
    if (!file.ok())
        return file.status();
    std::unique_ptr<CdxIndex> index(new CdxIndex(std::move(file.value()), layout, options));
    Status s = index->loadTags();
    if (!s.ok())
        return s;
    return index;
}

Status CdxIndex::removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return Status::ioError("cannot delete " + path + ": " + std::strerror(errno), errno);
    return {};
}

Status CdxIndex::loadTags()
{
    directory_ = std::make_unique<cdx::Tree>(*file_, 0, kDirectoryFormat);
    Status s = directory_->open();
    if (!s.ok())
        return file_->fail(s);
    if (!(directory_->header().options & cdx::kOptCompound))
        return Status::notSupported(file_->path() + " is not a compound index");
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    s = directory_->verify([&](const std::uint8_t* key, std::uint32_t offset) {
        entries.emplace_back(
            offset, normalTagName(std::string_view(reinterpret_cast<const char*>(key), cdx::kTagNameLength)));
    });
    if (!s.ok())
        return s;
    // Creation order is the order of the tags' headers in the file.
    std::sort(entries.begin(), entries.end());
    tags_.clear();
    for (const auto& [offset, name] : entries) {
        if (offset < cdx::kHeaderSize || offset % cdx::kPageSize != 0)
            return file_->fail(Status::corruption("tag " + name + " has no header"));
        Result<cdx::Header> h = file_->header(offset);
        if (!h.ok())
            return h.status();
        Result<std::unique_ptr<CdxTag>> tag = makeTag(name, offset, h.value(), true);
        if (!tag.ok()) {
            if (tag.status().code() == Status::Code::corruption)
                return tag.status();
            return file_->fail(Status::corruption("tag " + name + ": " + tag.status().message()));
        }
        tags_.push_back(std::move(tag.value()));
    }
    ++generation_;
    return {};
}

Result<std::unique_ptr<CdxTag>> CdxIndex::makeTag(
    const std::string& name, std::uint32_t headerOffset, const cdx::Header& header, bool fromFile) const
{
    auto tag = std::make_unique<CdxTag>();
    tag->name_ = name;
    Result<Expression> key = Expression::parse(header.keyExpression, layout_);
    if (!key.ok())
        return key.status();
    tag->key_ = key.value();
    if (!header.forExpression.empty()) {
        Result<Expression> cond = Expression::parse(header.forExpression, layout_);
        if (!cond.ok())
            return cond.status();
        if (cond->type() != ValueType::logical)
            return Status::invalidArgument(
                "invalid expression '" + header.forExpression + "': a condition must be logical");
        tag->condition_ = cond.value();
    }
    switch (tag->key_.type()) {
    case ValueType::character:
        if (tag->key_.width() < 1 || tag->key_.width() > static_cast<int>(cdx::kMaxKeyLength))
            return Status::invalidArgument("invalid expression '" + header.keyExpression + "': a key of "
                + std::to_string(tag->key_.width()) + " characters (1 to 240 are possible)");
        tag->format_ = { static_cast<std::uint16_t>(tag->key_.width()), true, ' ' };
        tag->keyWriter_ = KeyWriter(tag->key_, collationTable());
        break;
    case ValueType::numeric:
        tag->format_ = { 8, false, 0 };
        break;
    case ValueType::date:
        tag->format_ = { 8, false, 0 };
        tag->keyWriter_ = KeyWriter(tag->key_, nullptr);
        break;
    case ValueType::logical:
        return Status::invalidArgument(
            "invalid expression '" + header.keyExpression + "': a logical value is not a key");
    }
    tag->tree_ = std::make_unique<cdx::Tree>(*file_, headerOffset, tag->format_);
    if (fromFile) {
        Status s = tag->tree_->open();
        if (!s.ok())
            return s;
    }
    return tag;
}

int CdxIndex::findTag(std::string_view name) const
{
    const std::string wanted = normalTagName(name);
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i]->name() == wanted)
            return static_cast<int>(i);
    return -1;
}

Status CdxIndex::directoryInsert(const std::string& name, std::uint32_t headerOffset)
{
    const std::string key = directoryKey(name);
    return directory_->insert(reinterpret_cast<const std::uint8_t*>(key.data()), headerOffset);
}

Status CdxIndex::directoryErase(const std::string& name, std::uint32_t headerOffset)
{
    const std::string key = directoryKey(name);
    Status s = directory_->erase(reinterpret_cast<const std::uint8_t*>(key.data()), headerOffset);
    if (s.code() == Status::Code::notFound)
        return file_->fail(Status::corruption("tag " + name + " missing from the tag directory"));
    return s;
}

Result<CdxTag*> CdxIndex::createTag(
    const TagSpec& tagSpec, RecordSource& source, const std::function<bool(std::uint32_t)>& progress, bool* stopped)
{
    Status s = createTags({ tagSpec }, source, progress, stopped);
    if (!s.ok())
        return s;
    return tags_[static_cast<std::size_t>(findTag(tagSpec.name))].get();
}

Status CdxIndex::createTags(const std::vector<TagSpec>& tagSpecs, RecordSource& source,
    const std::function<bool(std::uint32_t)>& progress, bool* stopped)
{
    if (!file_->failure().ok())
        return file_->failure();
    if (stopped)
        *stopped = false;
    // Check everything first, so that a bad tag definition changes nothing.
    std::vector<std::unique_ptr<CdxTag>> made;
    std::vector<cdx::Header> headers;
    std::vector<std::string> names;
    for (const TagSpec& tagSpec : tagSpecs) {
        const std::string name = normalTagName(tagSpec.name);
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            }))
            return Status::invalidArgument("invalid tag name '" + tagSpec.name + "'");
        if (std::find(names.begin(), names.end(), name) != names.end())
            return Status::invalidArgument("tag " + name + " given twice");
        cdx::Header header;
        header.keyExpression = tagSpec.keyExpression;
        header.forExpression = tagSpec.forExpression;
        header.descending = tagSpec.descending;
        header.options = cdx::kOptCompact | cdx::kOptCompound | (tagSpec.forExpression.empty() ? 0 : cdx::kOptFor);
        if (tagSpec.keyExpression.size() > 220 || tagSpec.forExpression.size() > 250)
            return Status::invalidArgument("expression too long for tag " + name);
        Result<std::unique_ptr<CdxTag>> tag = makeTag(name, 0, header, false);
        if (!tag.ok())
            return tag.status();
        header.keyLength = tag.value()->format_.length;
        made.push_back(std::move(tag.value()));
        headers.push_back(header);
        names.push_back(name);
    }

    Status s = fillTags(made, headers, source, progress, stopped);
    if (!s.ok()) {
        // Tags that could not be built are removed rather than left partial.
        if (file_->failure().ok())
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!made[i] && findTag(names[i]) >= 0)
                    (void)deleteTag(names[i]); // best effort: the build's own failure is the one to report
        return s;
    }
    return file_->flush();
}

Status CdxIndex::deleteTag(std::string_view name)
{
    if (!file_->failure().ok())
        return file_->failure();
    const int i = findTag(name);
    if (i < 0)
        return Status::notFound("no tag " + std::string(name) + " in " + file_->path());
    CdxTag& tag = *tags_[static_cast<std::size_t>(i)];
    Status s = directoryErase(tag.name(), tag.tree().headerOffset());
    if (!s.ok())
        return s;
    s = tag.tree().destroy();
    if (!s.ok())
        return s;
    tags_.erase(tags_.begin() + i);
    ++generation_;
    return file_->flush();
}

std::vector<TagSpec> CdxIndex::specs() const
{
    std::vector<TagSpec> out;
    for (const auto& t : tags_)
        out.push_back({ t->name(), t->keyExpression(), t->forExpression(), t->descending() });
    return out;
}

Status CdxIndex::buildCopy(const std::string& path, RecordSource& source) const
{
    Result<std::unique_ptr<CdxIndex>> copy = create(path, layout_, options_);
    if (!copy.ok())
        return copy.status();
    Status s = copy.value()->createTags(specs(), source);
    if (!s.ok())
        return s;
    return copy.value()->close();
}

KeySnapshot CdxIndex::snapshot(const RecordAccess& record) const
{
    KeySnapshot snap;
    snap.generation_ = generation_;
    std::size_t total = 0;
    for (const auto& t : tags_) {
        snap.offsets_.push_back(total);
        total += t->keyLength();
    }
    snap.keys_.resize(total);
    snap.member_.resize(tags_.size());
    for (std::size_t i = 0; i < tags_.size(); ++i)
        snap.member_[i] = tags_[i]->evaluate(record, snap.keys_.data() + snap.offsets_[i]) ? 1 : 0;
    return snap;
}

Status CdxIndex::update(std::uint32_t recno, const KeySnapshot* before, const KeySnapshot& after)
{
    if (!file_->failure().ok())
        return file_->failure();
    if (!sortArenas_.empty())
        std::vector<SortArena>().swap(sortArenas_); // builds are over
    if (after.generation_ != generation_ || (before && before->generation_ != generation_))
        return Status::invalidArgument("the tags changed between the two snapshots of a record");
    for (std::size_t i = 0; i < tags_.size(); ++i) {
        CdxTag& tag = *tags_[i];
        const bool was = before && before->member(i);
        const bool is = after.member(i);
        if (was && is && std::memcmp(before->key(i), after.key(i), tag.keyLength()) == 0)
            continue;
        if (was) {
            Status s = tag.tree().erase(before->key(i), recno);
            if (s.code() == Status::Code::notFound && !tag.unique())
                return file_->fail(
                    Status::corruption("record " + std::to_string(recno) + " is missing from tag " + tag.name()));
            if (!s.ok() && s.code() != Status::Code::notFound)
                return s;
        }
        if (is) {
            if (tag.unique()) {
                // A unique tag keeps the first record of each key only.
                cdx::Cursor c;
                Status s = tag.tree().seek(after.key(i), tag.keyLength(), 0, c);
                if (!s.ok())
                    return s;
                if (c.valid() && std::memcmp(c.key.data(), after.key(i), tag.keyLength()) == 0)
                    continue;
            }
            Status s = tag.tree().insert(after.key(i), recno);
            if (!s.ok())
                return s;
        }
    }
    return {};
}

Status CdxIndex::flush() { return file_->flush(); }

Status CdxIndex::beginChange() { return file_->beginChange(); }

Status CdxIndex::syncChanges() { return file_->syncChanges(); }

Status CdxIndex::endChange() { return file_->endChange(); }

Status CdxIndex::close()
{
    std::vector<SortArena>().swap(sortArenas_);
    return file_->close();
}

} // namespace dbf
