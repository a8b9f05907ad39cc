/*
 * Keeps the started pictures of one collector as "address=path" lines and tells whether an address
 * was already listed without walking them all: each distinct name, folded to upper-case ASCII, is
 * hashed into an open-addressing index with linear probing kept at most half full, so every probe
 * meets an empty slot.
 */
#include "utPictureList.h"

#include "FileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr size_t kFirstSlots = 64;

// Eight bytes at once: every byte from 'a' to 'z' loses 0x20, no other byte changes.
uint64_t FoldWord(uint64_t word)
{
    const uint64_t low7 = word & ~kHighBits;
    // Per byte, low7 + 0x1F sets the high bit from 'a' up and low7 + 5 sets it past 'z', and
    // neither sum carries into the next byte; the kept bit shifted right by two is 0x20, so 'q'
    // (0x71) becomes 'Q' (0x51).
    const uint64_t fromA = low7 + (0x80 - 'a') * kOnes;
    const uint64_t pastZ = low7 + (0x7F - 'z') * kOnes;
    const uint64_t small = fromA & ~pastZ & ~word & kHighBits;
    return word - (small >> 2);
}

uint32_t FoldedHash(std::string_view name)
{
    // Seeding with the length keeps apart names that differ only by the zero padding of the last
    // word.
    uint64_t hash = name.size() * 0x9E3779B97F4A7C15ull;
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        hash = (hash ^ FoldWord(word)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    if (at < name.size()) {
        uint64_t word = 0;
        std::memcpy(&word, name.data() + at, name.size() - at);
        hash = (hash ^ FoldWord(word)) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return static_cast<uint32_t>(hash);
}

bool FoldedEqual(const char* a, const char* b, size_t bytes)
{
    // Folds just as FoldWord does, so names equal here also hash alike.
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (size_t i = 0; i < bytes; ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

}  // namespace

bool TPictureList::HasAddress(const std::string& address) const
{
    // Names end before their first "=", so an address holding one never equals a name.
    return HasName(address, FoldedHash(address));
}

void TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    // Without "=", find gives npos and the whole address is the name.
    const std::string_view name = std::string_view(address).substr(0, address.find('='));
    const uint32_t hash = FoldedHash(name);
    const bool known = HasName(name, hash);
    std::string entry;
    entry.reserve(address.size() + 1 + path.size());
    entry.append(address).append(1, '=').append(path);
    entries_.push_back(std::move(entry));
    // A repeated name keeps the slot of its first entry; the later entry is still listed.
    if (!known)
        IndexName(entries_.size() - 1, name.size(), hash);
}

bool TPictureList::HasName(std::string_view name, uint32_t hash) const
{
    if (slots_.empty())
        return false;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const TSlot& slot = slots_[at];
        if (slot.entry == kEmpty)
            return false;
        // An entry's first nameBytes bytes are its name, so the entry itself serves for the
        // comparison.
        if (slot.hash == hash && slot.nameBytes == name.size()
            && FoldedEqual(entries_[slot.entry].data(), name.data(), name.size()))
            return true;
    }
}

void TPictureList::IndexName(size_t entry, size_t nameBytes, uint32_t hash)
{
    // Grows once the new name would pass half: the first name makes 64 slots, the 33rd grows them
    // to 128, so the size stays a power of two for mask.
    if ((indexed_ + 1) * 2 > slots_.size()) {
        std::vector<TSlot> old(std::max(kFirstSlots, slots_.size() * 2));
        // After the swap old holds the previous slots and slots_ the new empty ones; the stored
        // hashes place them again without reading any entry.
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const TSlot& slot : old) {
            if (slot.entry == kEmpty)
                continue;
            size_t at = slot.hash & mask;
            while (slots_[at].entry != kEmpty)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at].entry != kEmpty)
        at = (at + 1) & mask;
    slots_[at] = {hash, static_cast<uint32_t>(entry), static_cast<uint32_t>(nameBytes)};
    ++indexed_;
}

void TPictureList::SaveList(const std::string& path) const
{
    std::string text;
    for (const std::string& entry : entries_) {
        text += entry;
        text += "\r\n";
    }
    switch (WriteExclusiveFile(path, text)) {
    case TWriteResult::Written:
        return;
    case TWriteResult::OpenFailed:
        throw EFileError("Cannot create file \"" + path + "\"");
    case TWriteResult::WriteFailed:
        throw EFileError("Error writing file \"" + path + "\"");
    }
}
