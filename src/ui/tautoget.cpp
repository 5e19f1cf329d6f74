// The auto-completing field. See tautoget.h.
#include "ui/tautoget.h"

#include "platform/dbf/codepage.h"

#include <QLineEdit>
#include <algorithm>
#include <limits>

namespace ui {

namespace {

QChar foldChar(QChar c)
{
    const char16_t u = c.unicode();
    // The engine's upper-casing works on code-page bytes; the letters it
    // changes all lie where Windows-1252 and Latin-1 agree.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        c = QChar(char16_t(dbf::upperChar(static_cast<unsigned char>(u))));
    switch (c.unicode()) {
    case u'ã': return QChar(u'Ã');
    case u'â': return QChar(u'Â');
    case u'ê': return QChar(u'Ê');
    case u'õ': return QChar(u'Õ');
    case u'ô': return QChar(u'Ô');
    default: return c;
    }
}

} // namespace

QString TOUPPER(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = foldChar(c);
    return out;
}

TAutoGet::TAutoGet(int id, QWidget* container, kit::Binding variable, TAGet::List aItems, const QString& picture)
    : TGet(id, container, std::move(variable), picture)
{
    SetItems(std::move(aItems));
}

TAutoGet::TAutoGet(QLineEdit* edit, kit::Binding variable, TAGet::List aItems, const QString& picture)
    : TGet(edit, std::move(variable), picture)
{
    SetItems(std::move(aItems));
}

void TAutoGet::SetItems(TAGet::List aItems)
{
    aItems_ = aItems ? std::move(aItems) : std::make_shared<QStringList>();
    indexed_.clear();
    index_.clear();
    blockMin_.clear();
}

void TAutoGet::buildIndex()
{
    if (indexed_.constData() == aItems_->constData() && indexed_.size() == aItems_->size())
        return;
    indexed_ = *aItems_;
    index_.clear();
    index_.reserve(static_cast<size_t>(indexed_.size()));
    for (int i = 0; i < indexed_.size(); ++i)
        index_.emplace_back(TOUPPER(indexed_.at(i)), i);
    std::sort(index_.begin(), index_.end());
    blockMin_.assign((index_.size() + kBlock - 1) / kBlock, std::numeric_limits<int>::max());
    for (std::size_t i = 0; i < index_.size(); ++i)
        blockMin_[i / kBlock] = std::min(blockMin_[i / kBlock], index_[i].second);
}

int TAutoGet::findFirst(const QString& prefix)
{
    if (aItems_->isEmpty())
        return -1;
    buildIndex();
    const QString key = TOUPPER(prefix);
    // The names beginning with the prefix are one run [lo, hi) of the sorted
    // index; the completion is the one of them that comes first in the
    // list's own order: the least position over the run, taken a block at a
    // time where whole blocks lie inside it.
    using Entry = std::pair<QString, int>;
    const auto before = [](const Entry& e, const QString& k) { return e.first < k; };
    const auto lo = std::size_t(std::lower_bound(index_.begin(), index_.end(), key, before) - index_.begin());
    const auto hi = std::size_t(std::lower_bound(index_.begin() + qsizetype(lo), index_.end(),
                                                 key + QChar(char16_t(0xFFFF)), before)
                                - index_.begin());
    int best = -1;
    auto take = [&best](int position) {
        if (best < 0 || position < best)
            best = position;
    };
    std::size_t i = lo;
    for (; i < hi && i % kBlock != 0; ++i)
        take(index_[i].second);
    for (; i + kBlock <= hi; i += kBlock)
        take(blockMin_[i / kBlock]);
    for (; i < hi; ++i)
        take(index_[i].second);
    return best;
}

bool TAutoGet::variableEmpty() const { return varGet().toString().trimmed().isEmpty(); }

bool TAutoGet::AutoFill()
{
    QLineEdit* e = edit();
    if (!e)
        return true;
    const int caret = caretPos();
    const QString prefix = text().left(caret);
    if (aItems_->isEmpty())
        return true;

    // A field that showed a stored name completes only once its variable is
    // empty or the user has left it once.
    if (!lAuto_)
        lAuto_ = variableEmpty();
    else if (variableEmpty())
        lAuto_ = true;
    if (!*lAuto_)
        return true;

    const int found = findFirst(prefix);
    if (found < 0) {
        e->deselect();
        e->setCursorPosition(caret);
        return true;
    }
    const QString name = aItems_->at(found);
    setBuffer(name);
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == u' ')
        --end;
    setSelection(caret, int(end) - caret);
    if (!e->hasSelectedText())
        setCaretPos(caret);
    return true;
}

void TAutoGet::afterChar() { AutoFill(); }

void TAutoGet::gotFocus(Qt::FocusReason reason)
{
    TGet::gotFocus(reason);
    // Ready before the first key, so no keystroke waits for the index.
    if (!aItems_->isEmpty())
        buildIndex();
}

bool TAutoGet::lostFocus()
{
    setCaretPos(0);
    lAuto_ = true;
    return TGet::lostFocus();
}

} // namespace ui
