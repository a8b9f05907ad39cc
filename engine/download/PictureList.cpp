#include "engine/download/PictureList.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <utility>

bool TPictureList::HasAddress(const std::string& address) const
{
    // Names end before their first "=", so an address holding one never equals a name.
    return names_.Contains(address);
}

void TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    names_.Insert(std::string_view(address).substr(0, address.find('=')));
    std::string entry;
    entry.reserve(address.size() + 1 + path.size());
    entry.append(address).append(1, '=').append(path);
    entries_.push_back(std::move(entry));
}

void TPictureList::SaveList(const std::string& path) const
{
    std::string text;
    for (const std::string& entry : entries_) {
        text += entry;
        text += "\r\n";
    }
    const TWriteResult result = WriteExclusiveFile(path, text);
    if (result != TWriteResult::Written)
        throw EFileError(path + ": " + std::strerror(errno));
}
