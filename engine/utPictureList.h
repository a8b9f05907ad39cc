#pragma once

#include <string>
#include <unordered_set>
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
    // Hash and equality of names with ASCII letter case ignored.
    struct TFoldedHash {
        size_t operator()(const std::string& name) const;
    };
    struct TFoldedEqual {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::vector<std::string> entries_;
    // Every entry's name: a page of thousands of pictures would otherwise compare each new
    // address with every entry before it.
    std::unordered_set<std::string, TFoldedHash, TFoldedEqual> names_;
};
