// Fuzz target: an input is the bytes of an internet-address exchange file
// (.kvr). The reader must never crash, read out of bounds or leak, and keeps
// its promises: an empty outcome only for a file with nothing before its
// end-of-file byte; every address read has text without control bytes or
// trailing blanks, each within its field's width, ratings and the language
// number within their ranges and a real or empty visit date, and names at
// least a title, web address or e-mail. Writing what was read and reading
// that back gives the same header and addresses, with no block lost (the
// descriptions may only lose blanks where a 75-byte piece ended in one).
#include "fuzz_common.h"

#include "data/exchangefile.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool cleanText(std::string_view text, std::size_t width)
{
    if (text.size() > width || (!text.empty() && text.back() == ' '))
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

std::string withoutBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}

void checkAddress(const exchange::Address& a)
{
    using namespace exchange;
    fuzzing::require(cleanText(a.name, kNameWidth));
    fuzzing::require(cleanText(a.address, kAddressWidth));
    fuzzing::require(cleanText(a.otherLanguage, kOtherLanguageWidth));
    fuzzing::require(cleanText(a.service, kServiceWidth));
    fuzzing::require(cleanText(a.subject, kSubjectWidth));
    fuzzing::require(cleanText(a.email, kEmailWidth));
    fuzzing::require(cleanText(a.code, kCodeWidth));
    fuzzing::require(cleanText(a.language, kLanguageWidth));
    fuzzing::require(cleanText(a.description, a.description.size()) || a.description.empty());
    for (int r : { a.design, a.content, a.overall })
        fuzzing::require(r >= 0 && r <= kMaxRating);
    fuzzing::require(a.languageNumber >= 0 && a.languageNumber <= kOtherLanguage);
    fuzzing::require(a.visited.empty() || a.visited.valid());
    fuzzing::require(!a.name.empty() || !a.address.empty() || !a.email.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const exchange::ReadResult first = exchange::readFile(bytes);
    const std::string_view body = bytes.substr(0, bytes.find(exchange::kEndOfFile));
    fuzzing::require((first.outcome == exchange::ReadResult::Empty) == body.empty());
    if (first.outcome != exchange::ReadResult::Ok) {
        fuzzing::require(first.addresses.empty());
        return 0;
    }
    fuzzing::require(cleanText(first.description, exchange::kValueWidth));
    for (const exchange::Address& a : first.addresses)
        checkAddress(a);

    std::vector<std::string> lines { exchange::headerLine(first.description) };
    for (const exchange::Address& a : first.addresses)
        exchange::appendBlock(lines, a);
    for (const std::string& l : lines)
        fuzzing::require(l.size() == exchange::kLineWidth);
    const exchange::ReadResult again = exchange::readFile(exchange::fileBytes(lines));
    fuzzing::require(again.outcome == exchange::ReadResult::Ok);
    fuzzing::require(again.description == first.description);
    fuzzing::require(again.broken == 0 && again.empty == 0);
    fuzzing::require(again.addresses.size() == first.addresses.size());
    for (std::size_t i = 0; i < first.addresses.size(); ++i) {
        exchange::Address a = first.addresses[i];
        exchange::Address b = again.addresses[i];
        fuzzing::require(withoutBlanks(a.description) == withoutBlanks(b.description));
        a.description.clear();
        b.description.clear();
        fuzzing::require(a == b);
    }
    return 0;
}
