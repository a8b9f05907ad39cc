/*
 * An open-addressing hash set with linear probing: every name's bytes are appended to one string,
 * and each slot holds its offset there, its length and its 32-bit hash. The slot table's size is a
 * power of two, so a hash is masked to a start slot and probing wraps around. Insert looks the
 * name up first, grows the table before it would pass half full, then takes the first empty slot.
 * Grow rehashes from the stored hashes alone and never moves or rereads the name bytes.
 */
#include "engine/download/NameSet.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFirstSlots = 64;

uint64_t Mix(uint64_t hash, uint64_t word)
{
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
}

}  // namespace

uint32_t TNameSet::HashOf(std::string_view name)
{
    // The length seeds the hash because the last word is zero-padded: without it "a" and "a\0"
    // would mix identical words.
    uint64_t hash = name.size() * 0x9E3779B97F4A7C15ull;
    size_t at = 0;
    for (; at < name.size(); at += 8) {
        uint64_t word = 0;
        // The last word takes only the remaining bytes; an 11-byte name mixes one 8-byte word and
        // one 3-byte word.
        std::memcpy(&word, name.data() + at, std::min<size_t>(8, name.size() - at));
        hash = Mix(hash, word);
    }
    // Slots are picked by the low bits, which the multiplications fill only from below.
    hash ^= hash >> 29;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

bool TNameSet::Equal(const TSlot& slot, std::string_view name) const
{
    if (slot.bytes != name.size())
        return false;
    const char* stored = bytes_.data() + slot.offset;
    return std::memcmp(stored, name.data(), name.size()) == 0;
}

bool TNameSet::Contains(std::string_view name) const
{
    return Find(name, HashOf(name)) != nullptr;
}

void TNameSet::Insert(std::string_view name)
{
    const uint32_t hash = HashOf(name);
    if (Find(name, hash))
        return;
    // Keeps the table at most half full, so every probe reaches an empty slot. With 64 slots and
    // 32 names, (32+1)*2 = 66 > 64 grows it to 128; the first Insert grows the empty table to 64.
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].offset != kEmpty)
        at = (at + 1) & mask;
    slots_[at] = {bytes_.size(), hash, static_cast<uint32_t>(name.size())};
    bytes_.append(name);
    ++count_;
}

const TNameSet::TSlot* TNameSet::Find(std::string_view name, uint32_t hash) const
{
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const TSlot& slot = slots_[at];
        if (slot.offset == kEmpty)
            return nullptr;
        // The stored hash is compared first, so name bytes are read only when the full hash
        // matches.
        if (slot.hash == hash && Equal(slot, name))
            return &slot;
    }
}

void TNameSet::Grow()
{
    std::vector<TSlot> old(std::max(kFirstSlots, slots_.size() * 2));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.offset == kEmpty)
            continue;
        size_t at = slot.hash & mask;
        while (slots_[at].offset != kEmpty)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}
