// Report groups (`TRGroup`): a break on a key, with a header written when a
// group starts, a footer when it ends, a record count and a total per
// column. The report engine decides when groups start and end; the group
// keeps the key it started on and its counts.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace kit {

class TRGroup {
public:
    std::function<QVariant()> bGroup; // the key of the current record
    std::function<QString()> bHeader; // none, or an empty text: no header
    std::function<QString()> bFooter; // none, or an empty text: no footer
    int nHeaderFont = 1;
    int nFooterFont = 1;
    bool lEject = false; // a page break after each group

    // State while the report runs.
    QVariant cValue; // the key the group started on
    long nCounter = 0; // records of the group
    std::vector<double> aTotal; // per column of the report
    bool lNeedStart = true;

    // Takes the current record's key and clears counts and totals for a
    // report of `columns` columns.
    void reset(int columns);
    // Counts the current record.
    void evaluate() { ++nCounter; }
    // True when the current record's key differs from the group's.
    bool changed() const;
    void addTotal(int column, double value);
    double total(int column) const;

    QString headerText() const { return bHeader ? bHeader() : QString(); }
    QString footerText() const { return bFooter ? bFooter() : QString(); }
    QVariant key() const { return bGroup ? bGroup() : QVariant(); }
};

} // namespace kit
