#include "utPictureList.h"

#include "FileSystem.h"
#include "utTextScan.h"

// Equal lengths with ASCII letters folded is equality of the folded texts.
bool TPictureList::HasAddress(const std::string& address) const
{
    return foldedNames_.count(UpperCase(address)) > 0;
}

void TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    entries_.push_back(address + "=" + path);
    foldedNames_.insert(UpperCase(address.substr(0, address.find('='))));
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
