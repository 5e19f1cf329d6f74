// Fuzz target: an input is a memo file. Its first byte picks the format (FPT,
// dBase III DBT or dBase IV DBT) and the rest is the file. Every block from 0
// to a little past the end is read; an FPT is then written to (a text that
// fits its old blocks and one that does not) and the texts read back.
#include "fuzz_common.h"

#include "platform/dbf/memo.h"

#include <algorithm>
#include <cstdint>
#include <string>

using namespace dbf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const MemoFormat formats[] = { MemoFormat::fpt, MemoFormat::dbt3, MemoFormat::dbt4 };
    const MemoFormat format = formats[data[0] % 3];
    const auto path = fuzzing::scratch() / "m.memo";
    fuzzing::writeFile(path, data + 1, size - 1);
    const std::uint64_t fileSize = size - 1;

    auto memo = MemoFile::open(path, format, format == MemoFormat::fpt ? Access::readWrite : Access::readOnly);
    if (!memo.ok()) {
        fuzzing::require(!memo.status().message().empty());
        return 0;
    }
    MemoFile& m = **memo;
    fuzzing::require(m.blockSize() > 0);
    const std::uint64_t blocks = std::min<std::uint64_t>(fileSize / m.blockSize() + 2, 4096);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        auto text = m.read(b);
        if (text.ok())
            fuzzing::require(text->size() <= fileSize);
    }
    (void)m.read(0xFFFFFFFFu);

    if (format == MemoFormat::fpt) {
        const std::string shortText = "corto";
        const std::string longText(300, 'x');
        for (std::uint32_t old : { 0u, 1u, 8u, static_cast<std::uint32_t>(blocks) }) {
            auto b = m.write(old, shortText);
            if (b.ok() && *b != 0)
                fuzzing::require(m.read(*b).ok() && *m.read(*b) == shortText);
            auto c = m.write(b.ok() ? *b : 0, longText);
            if (c.ok() && *c != 0)
                fuzzing::require(m.read(*c).ok() && *m.read(*c) == longText);
        }
    } else {
        fuzzing::require(!m.write(0, "x").ok());
    }
    return 0;
}
