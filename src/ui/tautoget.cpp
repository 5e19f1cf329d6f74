// The auto-completing field. See tautoget.h.
#include "ui/tautoget.h"

#include "platform/dbf/codepage.h"
#include "platform/kit/ansi.h"

#include <QLineEdit>
#include <algorithm>
#include <array>
#include <cstring>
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
    case u'ã':
        return QChar(u'Ã');
    case u'â':
        return QChar(u'Â');
    case u'ê':
        return QChar(u'Ê');
    case u'õ':
        return QChar(u'Õ');
    case u'ô':
        return QChar(u'Ô');
    default:
        return c;
    }
}

// The index compares names as bytes: each character folded as TOUPPER folds
// it, as its code-page byte, replaced by its weight in the collation. Any
// order keeps the names that begin with a prefix together; this one is
// also nearly the order of the list itself, which the cache keeps in the
// collation of the stored names, so sorting the index is mostly a check.
const std::array<unsigned char, 256>& foldWeights()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t {};
        for (int b = 0; b < 256; ++b) {
            const char16_t u = QString::fromLatin1(QByteArray(1, char(b))).at(0).unicode();
            unsigned char f = dbf::upperChar(static_cast<unsigned char>(b));
            // The second step of the folding, on the letters that share
            // their code in Latin-1 and Windows-1252.
            if (u >= 0xA0)
                f = static_cast<unsigned char>(foldChar(QChar(char16_t(f))).unicode());
            t[static_cast<size_t>(b)] = dbf::collationWeight(f);
        }
        return t;
    }();
    return table;
}

// Appends the folded weights of `text` to `out`; false (and nothing
// appended) when a character is outside the code page, which no name in the
// tables can hold.
bool appendWeights(const QString& text, std::string& out)
{
    const auto& w = foldWeights();
    const std::size_t start = out.size();
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int b = -1;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            b = u;
        } else {
            bool lossless = true;
            const std::string bytes = kit::toAnsi(QString(c), &lossless);
            if (lossless && bytes.size() == 1)
                b = static_cast<unsigned char>(bytes[0]);
        }
        if (b < 0) {
            out.resize(start);
            return false;
        }
        out.push_back(static_cast<char>(w[static_cast<size_t>(b)]));
    }
    return true;
}

std::uint64_t packHead(const char* w, std::size_t n)
{
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < 8; ++i)
        h = (h << 8) | (i < n ? static_cast<unsigned char>(w[i]) : 0u);
    return h;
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
    weights_.clear();
    index_.clear();
    blockMin_.clear();
}

void TAutoGet::buildIndex()
{
    if (indexed_.constData() == aItems_->constData() && indexed_.size() == aItems_->size())
        return;
    indexed_ = *aItems_;
    weights_.clear();
    index_.clear();
    index_.reserve(static_cast<size_t>(indexed_.size()));
    for (int i = 0; i < indexed_.size(); ++i) {
        const std::size_t at = weights_.size();
        if (!appendWeights(indexed_.at(i), weights_))
            continue; // cannot be typed, so never completed
        const std::size_t n = weights_.size() - at;
        index_.push_back({ 0, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(n), i });
    }
    for (Entry& e : index_)
        e.head = packHead(weights_.data() + e.offset, e.length);
    const auto less = [this](const Entry& a, const Entry& b) { return compare(a, b) < 0; };
    if (!std::is_sorted(index_.begin(), index_.end(), less))
        std::sort(index_.begin(), index_.end(), less);
    blockMin_.assign((index_.size() + kBlock - 1) / kBlock, std::numeric_limits<int>::max());
    for (std::size_t i = 0; i < index_.size(); ++i)
        blockMin_[i / kBlock] = std::min(blockMin_[i / kBlock], index_[i].position);
}

int TAutoGet::compare(const Entry& a, const Entry& b) const
{
    if (a.head != b.head)
        return a.head < b.head ? -1 : 1;
    const std::uint32_t n = std::min(a.length, b.length);
    if (n > 8) {
        if (const int c = std::memcmp(weights_.data() + a.offset + 8, weights_.data() + b.offset + 8, n - 8); c != 0)
            return c;
    }
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

int TAutoGet::findFirst(const QString& prefix)
{
    if (aItems_->isEmpty())
        return -1;
    buildIndex();
    std::string key;
    if (!appendWeights(prefix, key))
        return -1;
    const char* names = weights_.data();
    // The names beginning with the prefix are one run [lo, hi) of the sorted
    // index; the completion is the one of them that comes first in the
    // list's own order: the least position over the run, taken a block at a
    // time where whole blocks lie inside it.
    const auto below = [&](const Entry& e) {
        const int c = std::memcmp(names + e.offset, key.data(), std::min<std::size_t>(e.length, key.size()));
        return c < 0 || (c == 0 && e.length < key.size());
    };
    const auto begins = [&](const Entry& e) {
        return e.length >= key.size() && std::memcmp(names + e.offset, key.data(), key.size()) == 0;
    };
    const auto first = std::partition_point(index_.begin(), index_.end(), below);
    const auto last = std::partition_point(first, index_.end(), begins);
    const auto lo = std::size_t(first - index_.begin());
    const auto hi = std::size_t(last - index_.begin());
    int best = -1;
    auto take = [&best](int position) {
        if (best < 0 || position < best)
            best = position;
    };
    std::size_t i = lo;
    for (; i < hi && i % kBlock != 0; ++i)
        take(index_[i].position);
    for (; i + kBlock <= hi; i += kBlock)
        take(blockMin_[i / kBlock]);
    for (; i < hi; ++i)
        take(index_[i].position);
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
