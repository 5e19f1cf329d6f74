// Work areas: the tables a program has open, each under an alias, with one
// of them current. Opening takes a new area and selects it; tables are found
// by name in any case (a folder copied from Windows may hold "LIBROS.DBF")
// and opened for exclusive use, so a table open here cannot be opened again,
// in this process or another, until it is closed.
//
// Not thread-safe: the program uses its work areas from one thread.
#pragma once

#include "platform/dbf/status.h"
#include "platform/dbf/table.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

class WorkAreas {
public:
    // Called after a table opens and before it gets its area (the index
    // layer attaches the structural index here, honouring options.noIndex).
    // An error closes the table again and fails the open.
    using OpenHook = std::function<Status(Table& table, const OpenOptions& options)>;

    WorkAreas() = default;
    ~WorkAreas(); // closes every area, ignoring errors
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    // Opens table `name` ("Libros" or "libros.dbf", any case, no folder part)
    // from `folder` under `alias` (the name upper-cased when empty) in a new
    // area, and selects it. Fails, changing nothing, with: invalidArgument for
    // a bad name or an alias already in use; notFound when the file (or its
    // memo file) is missing; locked when the table is open elsewhere; the
    // table's own errors otherwise. The deleted-hidden setting of the work
    // areas applies to the new table.
    Status open(const std::filesystem::path& folder, std::string_view name, std::string_view alias = {},
        OpenOptions options = {});

    // The selected table, or null when the selected area is empty.
    Table* current() const;
    // The selected area's alias, or empty.
    std::string currentAlias() const;
    // The table open under `alias` (any case), or null.
    Table* find(std::string_view alias) const;

    // Selects the area of `alias`; notFound when no table has that alias.
    Status select(std::string_view alias);

    // Closes the table under `alias` (writing what is pending). Closing the
    // selected table leaves no table selected. notFound for an unknown alias;
    // otherwise the table's close error, the area being freed in any case.
    Status close(std::string_view alias);
    // Closes every table; returns the first error met.
    Status closeAll();

    size_t count() const { return areas_.size(); }
    // The aliases in the order their tables were opened.
    std::vector<std::string> aliases() const;

    // Hides (or shows) deleted records in every open table and the ones
    // opened later. On by default, as the program runs.
    void setDeletedHidden(bool hidden);
    bool deletedHidden() const { return deletedHidden_; }

    void setOpenHook(OpenHook hook) { openHook_ = std::move(hook); }

private:
    struct Area {
        std::string alias; // upper case
        std::unique_ptr<Table> table;
    };

    int indexOf(std::string_view alias) const;

    std::vector<Area> areas_;
    std::string selected_; // alias of the selected area (upper case), or empty
    bool deletedHidden_ = true;
    OpenHook openHook_;
};

} // namespace dbf
