#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pictures one collector started, as "address=path" entries in the order added.
class TPictureList {
public:
    // True when an entry's name (its text before the first "=") equals address over the
    // whole length, ASCII letter case ignored.
    bool HasAddress(const std::string& address) const;
    void AddPicture(const std::string& address, const std::string& path);
    // Creates or replaces the file: every entry followed by CR LF, in one write.
    // Throws EFileError when the file cannot be made or written whole.
    void SaveList(const std::string& path) const;

    const std::vector<std::string>& Entries() const { return entries_; }

private:
    // One entry's name in the open-addressing index: its folded hash, where it is, how long.
    // Twelve bytes, so that more of the index stays in the cache; no page holds 4 Gi
    // pictures or an address of 4 GiB.
    struct TSlot {
        uint32_t hash = 0;
        uint32_t entry = kEmpty;
        uint32_t nameBytes = 0;
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;

    bool HasName(std::string_view name, uint32_t hash) const;
    void IndexName(size_t entry, size_t nameBytes, uint32_t hash);

    std::vector<std::string> entries_;
    // Every distinct name once: a page of thousands of pictures would otherwise compare
    // each new address with every entry before it.
    std::vector<TSlot> slots_;
    size_t indexed_ = 0;
};
