// The auto-completing field (`TAutoGet`) of the item forms: an edit field
// into which the user types the name of a reference entry. After every
// printable character it completes the text with the first name of its list
// that begins with what lies left of the caret, compared case-folded
// (`TOUPPER`), and selects the completed part so that the next character
// typed replaces it. Whether the name is valid is decided by the field's
// VALID when the user leaves it.
//
// The list is the completion-list cache's own list object (TAGet::List):
// when the cache refills it, the field completes from the new names at the
// next keystroke. For speed the field keeps an index of the folded names,
// rebuilt only when the list it watches has changed; a keystroke then costs
// a binary search, not a pass over the whole list.
//
// Thread-safety: GUI thread only.
#pragma once

#include "platform/kit/get.h"
#include "shell/aget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// The case folding of completion: the program's upper-casing of the Spanish
// Windows-1252 code page (a-z and á à ä ç é è ë í ì ï ñ ó ò ö ú ù ü), then
// ã â ê õ ô to their capitals as well. Accents stay; only the case folds.
QString TOUPPER(const QString& text);

class TAutoGet : public kit::TGet {
    Q_OBJECT
public:
    // `ReDefine`: the line edit "id<N>" of a dialog or page, completing from
    // `aItems` (none: a plain edit field).
    TAutoGet(int id, QWidget* container, kit::Binding variable, TAGet::List aItems = {}, const QString& picture = {});
    // `New`: over a line edit made by code.
    TAutoGet(QLineEdit* edit, kit::Binding variable, TAGet::List aItems = {}, const QString& picture = {});

    // Replaces the list; nullptr or an empty list turns completion off.
    void SetItems(TAGet::List aItems);
    const TAGet::List& items() const { return aItems_; }

    // The completion step, run after each printable character the field has
    // taken into its text. Always true.
    bool AutoFill();

    // Completion is active: unset until the first character typed, then as
    // the activation rules say (see AutoFill).
    std::optional<bool> lAuto() const { return lAuto_; }

    bool isPlainGet() const override { return false; }
    // Leaving: the caret goes to the start and completion becomes active for
    // good, then the kit field's own leaving check runs.
    bool lostFocus() override;

    // The position in the list of the first name that begins with `prefix`
    // (case-folded), or -1. Public for the benchmark and the tests.
    int findFirst(const QString& prefix);

protected:
    void afterChar() override;
    void gotFocus(Qt::FocusReason reason) override;

private:
    // One name of the index: its folded weights in weights_, the first
    // eight packed big-endian in head, and its position in the list.
    struct Entry {
        std::uint64_t head;
        std::uint32_t offset;
        std::uint32_t length;
        int position;
    };
    void buildIndex();
    int compare(const Entry& a, const Entry& b) const;
    bool variableEmpty() const;

    TAGet::List aItems_;
    std::optional<bool> lAuto_;
    // The index: each name folded, as collation weights, sorted. `indexed_`
    // shares the list's data while the index is current, so any change to
    // the list detaches it and shows as another data pointer.
    QStringList indexed_;
    std::string weights_;
    std::vector<Entry> index_;
    // The least list position in each block of kBlock index entries.
    static constexpr std::size_t kBlock = 64;
    std::vector<int> blockMin_;
};

} // namespace ui
