// Writing and reading the exchange file of internet addresses.
#include "data/exchangefile.h"

#include "platform/dbf/codepage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace exchange {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

std::string_view trimRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::string_view trimLeft(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

bool blank(std::string_view text) { return trimRight(text).empty(); }

// A line of `tag` and `value`: the value cleaned, cut to `width` bytes and
// blank-padded to it, the whole blank-padded to the line's width.
std::string line(char tag, std::string_view value, std::size_t width = kValueWidth)
{
    std::string out(1, tag);
    std::string v = cleanValue(value);
    v.resize(std::min(width, kValueWidth), ' ');
    out += v;
    out.resize(kLineWidth, ' ');
    return out;
}

// One digit: the numbers written are single-digit fields.
std::string digit(int n) { return std::string(1, static_cast<char>('0' + std::clamp(n, 0, 9))); }

// The value of a number line as the xBase reading of a number does: an
// optional sign and the leading digits (any decimals are dropped); text that
// does not start with a number reads as 0. The result is kept in int range.
int numberValue(std::string_view value)
{
    value = trimLeft(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    long long n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            break;
        n = std::min<long long>(n * 10 + (c - '0'), 1'000'000'000);
    }
    return static_cast<int>(negative ? -n : n);
}

// A text value: trailing blanks cut, then cut to the field's width.
std::string textValue(std::string_view value, std::size_t width)
{
    return std::string(trimRight(trimRight(value).substr(0, width)));
}

// The ratings keep their range; 0 (not rated) stays.
int rating(int n) { return std::clamp(n, 0, kMaxRating); }

// Out-of-range legacy numbers mean the language of the other-language
// field, which is how the re-index converts them.
int languageNumber(int n) { return (n < 0 || n > kOtherLanguage) ? kOtherLanguage : n; }

// One line of the file as split: its bytes without the line end, and
// whether a line end followed it.
struct RawLine {
    std::string_view text;
    bool ended = false;
};

std::vector<RawLine> splitLines(std::string_view bytes)
{
    std::vector<RawLine> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t lf = bytes.find('\n', pos);
        RawLine l;
        if (lf == std::string_view::npos) {
            l.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            l.text = bytes.substr(pos, lf - pos);
            l.ended = true;
            pos = lf + 1;
            if (!l.text.empty() && l.text.back() == '\r')
                l.text.remove_suffix(1);
        }
        lines.push_back(l);
    }
    return lines;
}

bool sound(const RawLine& l) { return l.ended && l.text.size() <= kLineWidth && !hasControl(l.text); }

char tagOf(const RawLine& l) { return l.text.empty() ? ' ' : l.text.front(); }

std::string_view valueOf(const RawLine& l) { return l.text.size() > 1 ? l.text.substr(1) : std::string_view(); }

// The field tags, in the order they are written.
constexpr std::array<char, 13> kFieldTags
    = { tag::kName, tag::kAddress, tag::kLanguageNumber, tag::kOtherLanguage, tag::kService, tag::kSubject,
          tag::kDesign, tag::kContent, tag::kOverall, tag::kVisited, tag::kEmail, tag::kCode, tag::kLanguage };

std::optional<std::size_t> fieldSlot(char t)
{
    for (std::size_t i = 0; i < kFieldTags.size(); ++i)
        if (kFieldTags[i] == t)
            return i;
    return std::nullopt;
}

void setField(Address& a, char t, std::string_view value)
{
    switch (t) {
    case tag::kName:
        a.name = textValue(value, kNameWidth);
        break;
    case tag::kAddress:
        a.address = textValue(value, kAddressWidth);
        break;
    case tag::kLanguageNumber:
        a.languageNumber = languageNumber(numberValue(value));
        break;
    case tag::kOtherLanguage:
        a.otherLanguage = textValue(value, kOtherLanguageWidth);
        break;
    case tag::kService:
        a.service = textValue(value, kServiceWidth);
        break;
    case tag::kSubject:
        a.subject = textValue(value, kSubjectWidth);
        break;
    case tag::kDesign:
        a.design = rating(numberValue(value));
        break;
    case tag::kContent:
        a.content = rating(numberValue(value));
        break;
    case tag::kOverall:
        a.overall = rating(numberValue(value));
        break;
    case tag::kVisited: {
        const dbf::Date d = dbf::ctod(trimRight(value));
        a.visited = d.valid() ? d : dbf::Date {};
        break;
    }
    case tag::kEmail:
        a.email = textValue(value, kEmailWidth);
        break;
    case tag::kCode:
        a.code = textValue(value, kCodeWidth);
        break;
    case tag::kLanguage:
        a.language = textValue(value, kLanguageWidth);
        break;
    default:
        break;
    }
}

} // namespace

std::string cleanValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out += isControl(c) ? ' ' : static_cast<char>(c);
    }
    return out;
}

std::string headerLine(std::string_view description) { return line(tag::kHeader, trimRight(cleanValue(description))); }

void appendBlock(std::vector<std::string>& lines, const Address& a)
{
    lines.push_back(line(tag::kName, a.name, kNameWidth));
    lines.push_back(line(tag::kAddress, a.address, kAddressWidth));
    lines.push_back(line(tag::kLanguageNumber, digit(a.languageNumber)));
    lines.push_back(line(tag::kOtherLanguage, a.otherLanguage, kOtherLanguageWidth));
    lines.push_back(line(tag::kService, a.service, kServiceWidth));
    lines.push_back(line(tag::kSubject, a.subject, kSubjectWidth));
    lines.push_back(line(tag::kDesign, digit(a.design)));
    lines.push_back(line(tag::kContent, digit(a.content)));
    lines.push_back(line(tag::kOverall, digit(a.overall)));
    lines.push_back(line(tag::kVisited, dbf::dtoc(a.visited)));
    lines.push_back(line(tag::kEmail, a.email, kEmailWidth));
    lines.push_back(line(tag::kCode, a.code, kCodeWidth));
    lines.push_back(line(tag::kLanguage, a.language, kLanguageWidth));
    const std::string description = cleanValue(a.description);
    std::string_view rest = description;
    while (rest.size() > kDescriptionPiece) {
        lines.push_back(line(tag::kDescription, rest.substr(0, kDescriptionPiece)));
        rest.remove_prefix(kDescriptionPiece);
    }
    lines.push_back(line(tag::kDescription, rest));
}

std::string fileBytes(const std::vector<std::string>& lines)
{
    std::string out;
    out.reserve(lines.size() * (kLineWidth + 2) + 1);
    for (const std::string& l : lines) {
        out += l;
        out += "\r\n";
    }
    out += kEndOfFile;
    return out;
}

ReadResult readFile(std::string_view bytes)
{
    ReadResult result;
    if (const std::size_t eof = bytes.find(kEndOfFile); eof != std::string_view::npos)
        bytes = bytes.substr(0, eof);
    if (bytes.empty()) {
        result.outcome = ReadResult::Empty;
        return result;
    }
    const std::vector<RawLine> lines = splitLines(bytes);
    const RawLine& header = lines.front();
    // The first line is the description whatever its tag; only a first line
    // that is not a line of text makes the file something else.
    if (header.text.size() > kLineWidth || hasControl(header.text)) {
        result.outcome = ReadResult::NotExchangeFile;
        return result;
    }
    result.description = std::string(trimRight(valueOf(header)));

    std::size_t i = 1;
    while (i < lines.size()) {
        if (blank(lines[i].text)) {
            ++i;
            continue;
        }
        // One block: its field lines up to the first 'C' line, then the
        // consecutive 'C' lines (blank lines between them are passed over).
        Address a;
        bool broken = false;
        std::array<bool, kFieldTags.size()> seen {};
        for (; i < lines.size() && tagOf(lines[i]) != tag::kDescription; ++i) {
            const RawLine& l = lines[i];
            if (blank(l.text))
                continue;
            if (!sound(l)) {
                broken = true;
                continue;
            }
            if (const auto slot = fieldSlot(tagOf(l))) {
                if (seen[*slot])
                    broken = true;
                seen[*slot] = true;
                setField(a, tagOf(l), valueOf(l));
            }
        }
        bool described = false;
        for (; i < lines.size(); ++i) {
            const RawLine& l = lines[i];
            if (blank(l.text))
                continue;
            if (tagOf(l) != tag::kDescription)
                break;
            described = true;
            if (!sound(l)) {
                broken = true;
                continue;
            }
            a.description += trimRight(valueOf(l));
        }
        const bool filled = !a.name.empty() || !a.address.empty() || !a.email.empty();
        if (broken || !described)
            ++result.broken;
        else if (!filled)
            ++result.empty;
        else
            result.addresses.push_back(std::move(a));
    }
    return result;
}

dbf::Result<Address> addressFromRecord(const dbf::Table& t)
{
    auto text = [&t](std::string_view field) { return std::string(trimRight(t.text(field))); };
    auto whole = [&t](std::string_view field) {
        const double n = t.number(field);
        return std::isfinite(n) ? static_cast<int>(std::clamp(n, -1e9, 1e9)) : 0;
    };
    Address a;
    a.name = text("INNOMBRE");
    a.address = text("INDIRECC");
    a.languageNumber = whole("INIDIOMA");
    a.otherLanguage = text("INOTROID");
    a.service = text("INSERVIC");
    a.subject = text("INMATERIA");
    a.design = whole("INDISENO");
    a.content = whole("INCONTENI");
    a.overall = whole("INVALORAC");
    a.visited = t.date("INFCHVIS");
    a.email = text("INEMAIL");
    a.code = text("INCODIGO");
    a.language = text("INIDIOMAC");
    auto memo = t.memo("INDESCRI");
    if (!memo.ok())
        return memo.status();
    a.description = *memo;
    return a;
}

namespace {

// The code as the tag CODIGO keys it: upper-cased, blank-padded.
std::string codeKey(const std::string& code)
{
    std::string key = dbf::upper(code.substr(0, kCodeWidth));
    key.resize(kCodeWidth, ' ');
    return key;
}

// Whether an address of the table has `code` (a seek in the tag CODIGO);
// the table's order is left as found.
dbf::Result<bool> codeInTable(dbf::Table& t, const std::string& code)
{
    const int order = t.orderNumber();
    if (dbf::Status s = t.selectOrder("CODIGO"); !s.ok())
        return s;
    auto found = t.seek(codeKey(code));
    if (dbf::Status s = t.selectOrder(order); !s.ok())
        return s;
    return found;
}

// Appends a record holding `a` (its code only when `keepCode`), not committed.
dbf::Status writeAddress(dbf::Table& t, const Address& a, bool keepCode)
{
    if (dbf::Status s = t.appendBlank(); !s.ok())
        return s;
    dbf::Status s;
    auto put = [&](std::string_view field, std::string_view value) {
        if (s.ok())
            s = t.putText(field, value);
    };
    auto number = [&](std::string_view field, int value) {
        if (s.ok())
            s = t.putNumber(field, value);
    };
    put("INCODIGO", keepCode ? std::string_view(a.code) : std::string_view());
    put("INNOMBRE", a.name);
    put("INDIRECC", a.address);
    number("INIDIOMA", languageNumber(a.languageNumber));
    put("INIDIOMAC", a.language);
    put("INOTROID", a.otherLanguage);
    put("INSERVIC", a.service);
    put("INMATERIA", a.subject);
    number("INDISENO", rating(a.design));
    number("INCONTENI", rating(a.content));
    number("INVALORAC", rating(a.overall));
    if (s.ok())
        s = t.putDate("INFCHVIS", a.visited.valid() ? a.visited : dbf::Date {});
    put("INEMAIL", a.email);
    if (s.ok())
        s = t.putMemo("INDESCRI", a.description);
    return s;
}

} // namespace

dbf::Status appendAddress(dbf::Table& t, const Address& a)
{
    bool codeTaken = a.code.empty();
    if (!codeTaken) {
        auto found = codeInTable(t, a.code);
        if (!found.ok())
            return found.status();
        codeTaken = *found;
    }
    dbf::Status s = writeAddress(t, a, !codeTaken);
    if (s.ok())
        s = t.commit();
    if (!s.ok() && !t.eof()) {
        // Leave no half-written address behind.
        // Best effort: the write's own failure is returned and said.
        (void)t.blankField(t.fieldIndex("INCODIGO"));
        (void)t.deleteRecord();
        (void)t.commit();
    }
    return s;
}

AddressBatches::AddressBatches(dbf::Table& internet)
    : t_(internet)
    , base_(internet.lastRec())
{
}

// An uncommitted batch is gone from the table in any case.
AddressBatches::~AddressBatches() { (void)t_.abandonBatch(); }

void AddressBatches::recount()
{
    pending_ = 0;
    batchCodes_.clear();
    stored_ = t_.lastRec() > base_ ? t_.lastRec() - base_ : 0;
}

dbf::Status AddressBatches::append(const Address& a)
{
    if (!t_.inBatch()) {
        if (dbf::Status s = t_.beginBatch(); !s.ok())
            return s;
        opened_ = std::chrono::steady_clock::now();
    }
    bool codeTaken = a.code.empty();
    std::string key;
    if (!codeTaken) {
        key = codeKey(a.code);
        codeTaken = batchCodes_.count(key) > 0;
    }
    dbf::Status s;
    if (!codeTaken) {
        auto found = codeInTable(t_, a.code);
        if (found.ok())
            codeTaken = *found;
        else
            s = found.status();
    }
    if (s.ok())
        s = writeAddress(t_, a, !codeTaken);
    if (!s.ok()) {
        // The open batch goes whole: no address is left half written.
        // It is gone from the table in any case; s is the failure said.
        (void)t_.abandonBatch();
        recount();
        return s;
    }
    if (!codeTaken)
        batchCodes_.insert(std::move(key));
    ++pending_;
    if (pending_ >= kBatchAddresses || std::chrono::steady_clock::now() - opened_ >= kBatchTime)
        return commit();
    return {};
}

dbf::Status AddressBatches::commit()
{
    if (!t_.inBatch())
        return {};
    const dbf::Status s = t_.commit();
    recount();
    return s;
}

} // namespace exchange
