#pragma once

#include "engine/download/NameSet.h"

#include <string>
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
    std::vector<std::string> entries_;
    // Every entry's name once, so that a look-up need not walk over every entry.
    TNameSet names_{TNameSet::TCase::IgnoreAscii};
};
