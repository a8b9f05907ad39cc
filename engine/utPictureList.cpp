#include "utPictureList.h"

#include "FileSystem.h"

namespace {

char FoldAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool NameEquals(const std::string& entry, size_t nameLength, const std::string& address)
{
    if (nameLength != address.size())
        return false;
    for (size_t i = 0; i < nameLength; ++i)
        if (FoldAscii(entry[i]) != FoldAscii(address[i]))
            return false;
    return true;
}

}  // namespace

bool TPictureList::HasAddress(const std::string& address) const
{
    for (const std::string& entry : entries_) {
        const size_t equals = entry.find('=');
        const size_t nameLength = equals == std::string::npos ? entry.size() : equals;
        if (NameEquals(entry, nameLength, address))
            return true;
    }
    return false;
}

void TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    entries_.push_back(address + "=" + path);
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
