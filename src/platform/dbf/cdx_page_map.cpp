// The open-addressed map from page offsets to slots that the node cache
// and the held pages of a CDX file keep (see cdx_file.h).
#include "platform/dbf/cdx_file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dbf::cdx {

std::uint32_t* File::OffsetMap::find(std::uint32_t offset)
{
    if (size_ == 0)
        return nullptr;
    for (std::size_t i = home(offset);; i = (i + 1) & (keys_.size() - 1)) {
        if (keys_[i] == offset)
            return &values_[i];
        if (keys_[i] == kEmpty)
            return nullptr;
    }
}

void File::OffsetMap::insert(std::uint32_t offset, std::uint32_t value)
{
    if ((size_ + 1) * 2 > keys_.size())
        grow();
    std::size_t i = home(offset);
    while (keys_[i] != kEmpty)
        i = (i + 1) & (keys_.size() - 1);
    keys_[i] = offset;
    values_[i] = value;
    ++size_;
}

void File::OffsetMap::erase(std::uint32_t offset)
{
    if (size_ == 0)
        return;
    const std::size_t mask = keys_.size() - 1;
    std::size_t i = home(offset);
    while (keys_[i] != offset) {
        if (keys_[i] == kEmpty)
            return;
        i = (i + 1) & mask;
    }
    // Close the gap: move back every later entry of the run that may sit
    // at i (its home is not strictly between i and where it stands).
    for (std::size_t j = (i + 1) & mask; keys_[j] != kEmpty; j = (j + 1) & mask) {
        const std::size_t h = home(keys_[j]);
        if (((j - h) & mask) >= ((j - i) & mask)) {
            keys_[i] = keys_[j];
            values_[i] = values_[j];
            i = j;
        }
    }
    keys_[i] = kEmpty;
    --size_;
}

void File::OffsetMap::grow()
{
    std::vector<std::uint32_t> keys, values;
    keys.swap(keys_);
    values.swap(values_);
    const std::size_t capacity = std::max<std::size_t>(64, keys.size() * 2);
    unsigned bits = 0;
    while ((std::size_t { 1 } << bits) < capacity)
        ++bits;
    shift_ = 32 - bits;
    keys_.assign(capacity, kEmpty);
    values_.assign(capacity, 0);
    size_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != kEmpty)
            insert(keys[i], values[i]);
}

void File::OffsetMap::reset()
{
    std::fill(keys_.begin(), keys_.end(), kEmpty);
    size_ = 0;
}

void File::OffsetMap::clear()
{
    std::vector<std::uint32_t>().swap(keys_);
    std::vector<std::uint32_t>().swap(values_);
    size_ = 0;
}

} // namespace dbf::cdx
