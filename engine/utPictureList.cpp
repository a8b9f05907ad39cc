#include "utPictureList.h"

#include "FileSystem.h"

#include <cstdint>

namespace {

unsigned char FoldAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 32) : byte;
}

}  // namespace

size_t TPictureList::TFoldedHash::operator()(const std::string& name) const
{
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : name)
        hash = (hash ^ FoldAscii(c)) * 1099511628211ull;
    return static_cast<size_t>(hash);
}

bool TPictureList::TFoldedEqual::operator()(const std::string& a, const std::string& b) const
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

bool TPictureList::HasAddress(const std::string& address) const
{
    // Names end before their first "=", so an address holding one never equals a name.
    return names_.count(address) > 0;
}

void TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    entries_.push_back(address + "=" + path);
    names_.insert(address.substr(0, address.find('=')));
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
