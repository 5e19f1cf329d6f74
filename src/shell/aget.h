// The program-wide cache of completion lists (`TAGet`): one list of names per
// reference list and kind, 29 in all, each with a stale flag. `Load` refills
// the stale lists in place, so a field holding a list sees the new names.
//
// The start-up reads none of them (LoadOnDemand): a large collection would
// keep the window waiting for lists that may never be used. Each is read the
// first time it is handed out, which is when a form builds the field that
// offers it (the tables are open then), so every field still gets a complete
// list.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

// Where one list's names come from.
struct AGetSource {
    const char16_t* key; // "MaLi": the list is aMaLi, its flag lMaLi
    const char16_t* table; // the table file
    const char16_t* alias; // the table's alias
    const char16_t* field; // the name field
    const char16_t* tag; // the tag that holds exactly the list's entries
};

class TAGet {
public:
    static constexpr int kLists = 29;
    using List = std::shared_ptr<QStringList>;

    // `New`: every list empty, every flag set.
    TAGet();

    // Refills each stale list and clears its flag; fresh lists stay as they
    // are. A list left for later (LoadOnDemand) and not yet handed out stays
    // for later: it will be read, current, when it is.
    void Load();

    // Reads nothing now: each stale list is read the first time list() hands
    // it out (or by a Load once it has been).
    void LoadOnDemand();

    // The list and flag by key ("MaLi", "AuLi" ...); nullptr / false for an
    // unknown key. A list left for later is read first (an empty read, as of
    // a table not open, is tried again the next time).
    List list(const QString& key);
    bool TEST_isStale(const QString& key) const;
    void setStale(const QString& key, bool stale = true);

    // What a reference module calls after an accepted add, change, duplicate
    // or delete: sets the flag of each list given and calls Load, which
    // refills those lists (and any other still stale) and nothing else.
    // Unknown keys are ignored.
    void markChanged(const QStringList& keys);

    // The key of the list that holds the entries of one table and kind:
    // ("MA", 'L') is "MaLi", ("AU", 'E') "AuLi", ("AG", 'P') "AgPr"; the
    // one-list tables (ID, CA, SM) ignore the kind. Empty when no list holds
    // that kind.
    static QString keyFor(const QString& alias, QChar kind = QChar());

    static const std::array<AGetSource, kLists>& sources();

    // Reads the sorted names of one list from its table; installed by the
    // data layer. Without a reader Load leaves the lists as they are.
    using Reader = std::function<QStringList(const AGetSource&)>;
    static void setReader(Reader reader);

private:
    int indexOf(const QString& key) const;
    void read(int i);

    std::array<List, kLists> lists_;
    std::array<bool, kLists> stale_;
    std::array<bool, kLists> later_ {}; // to be read when first handed out
    std::array<bool, kLists> handedOut_ {};
};
