#include "utPictureList.h"

#include "FileSystem.h"

namespace {

std::string FoldAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

bool TPictureList::HasAddress(const std::string& address) const
{
    // Names end before their first "=", so an address holding one never equals a name.
    return foldedNames_.count(FoldAscii(address)) > 0;
}

void TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    entries_.push_back(address + "=" + path);
    foldedNames_.insert(FoldAscii(address.substr(0, address.find('='))));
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
