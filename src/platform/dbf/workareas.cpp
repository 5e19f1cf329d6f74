// The registry of open tables by alias.
#include "platform/dbf/workareas.h"

#include "platform/dbf/fileio.h"

namespace fs = std::filesystem;

namespace dbf {

namespace {

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool endsWithDbf(std::string_view name)
{
    return name.size() > 4 && upperAscii(name.substr(name.size() - 4)) == ".DBF";
}

bool validAlias(std::string_view alias)
{
    if (alias.empty() || alias.size() > 255)
        return false;
    for (char c : alias) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// A destructor cannot report: the program closes its tables with closeAll() first.
WorkAreas::~WorkAreas() { (void)closeAll(); }

int WorkAreas::indexOf(std::string_view alias) const
{
    const std::string key = upperAscii(alias);
    for (size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i].alias == key)
            return static_cast<int>(i);
    return -1;
}

Status WorkAreas::open(const fs::path& folder, std::string_view name, std::string_view alias, OpenOptions options)
{
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return Status::invalidArgument("table name must be a plain file name: '" + std::string(name) + "'");
    const std::string fileName = endsWithDbf(name) ? std::string(name) : std::string(name) + ".dbf";
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    const std::string key = upperAscii(alias.empty() ? std::string_view(stem) : alias);
    if (!validAlias(key))
        return Status::invalidArgument("invalid alias '" + key + "'");
    if (indexOf(key) >= 0)
        return Status::invalidArgument("alias " + key + " already in use");

    auto path = findFileNoCase(folder, fileName);
    if (!path.ok())
        return path.status();
    options.deletedHidden = deletedHidden_;
    auto table = Table::open(*path, options);
    if (!table.ok())
        return table.status();
    if (openHook_) {
        if (Status s = openHook_(**table, options); !s.ok()) {
            // Just opened, nothing written: the hook's refusal is what is returned.
            (void)(*table)->close();
            return s;
        }
    }
    areas_.push_back(Area { key, std::move(*table) });
    selected_ = key;
    return {};
}

Table* WorkAreas::current() const { return find(selected_); }

std::string WorkAreas::currentAlias() const { return indexOf(selected_) >= 0 ? selected_ : std::string(); }

Table* WorkAreas::find(std::string_view alias) const
{
    if (alias.empty())
        return nullptr;
    const int i = indexOf(alias);
    return i < 0 ? nullptr : areas_[static_cast<size_t>(i)].table.get();
}

Status WorkAreas::select(std::string_view alias)
{
    if (indexOf(alias) < 0)
        return Status::notFound("no table open under alias " + upperAscii(alias));
    selected_ = upperAscii(alias);
    return {};
}

Status WorkAreas::close(std::string_view alias)
{
    const int i = indexOf(alias);
    if (i < 0)
        return Status::notFound("no table open under alias " + upperAscii(alias));
    Area area = std::move(areas_[static_cast<size_t>(i)]);
    areas_.erase(areas_.begin() + i);
    if (selected_ == area.alias)
        selected_.clear();
    return area.table->close();
}

Status WorkAreas::closeAll()
{
    Status first;
    // Last opened first, so tables close in the reverse order of opening.
    while (!areas_.empty()) {
        Area area = std::move(areas_.back());
        areas_.pop_back();
        Status s = area.table->close();
        if (first.ok())
            first = s;
    }
    selected_.clear();
    return first;
}

std::vector<std::string> WorkAreas::aliases() const
{
    std::vector<std::string> out;
    out.reserve(areas_.size());
    for (const Area& a : areas_)
        out.push_back(a.alias);
    return out;
}

void WorkAreas::setDeletedHidden(bool hidden)
{
    deletedHidden_ = hidden;
    for (const Area& a : areas_)
        a.table->setDeletedHidden(hidden);
}

} // namespace dbf
