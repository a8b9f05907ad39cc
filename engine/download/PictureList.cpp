/*
 * Keeps one collector's pictures as "address=path" lines, shared under a mutex with the tasks that
 * fetch them, beside a set of normalized addresses for look-ups. AddPicture gives each task a
 * TListedPicture holding its line's index and address length, so that MovedTo can later rewrite
 * just the path. Once SaveList has succeeded, each such change writes the whole file again.
 */
#include "engine/download/PictureList.h"

#include "platform/FileSystem.h"
#include "platform/UrlParts.h"

#include <utility>

namespace {

// Writes the entries to path, replacing the file whole and never through a link.
TResult<void> WriteEntries(const std::vector<std::string>& entries, const std::string& path)
{
    // Every line ends in CR LF, the last one too, so an empty list makes an empty file.
    std::string text;
    for (const std::string& entry : entries) {
        text += entry;
        text += "\r\n";
    }
    return ReplaceFileWhole(path, text);
}

}  // namespace

TListedPicture::TListedPicture(std::shared_ptr<TListEntries> list, size_t index,
                               size_t addressBytes)
    : list_(std::move(list)), index_(index), addressBytes_(addressBytes)
{
}

TResult<void> TListedPicture::MovedTo(const std::string& path) const
{
    if (!list_)
        return {};
    std::lock_guard<std::mutex> lock(list_->mutex);
    std::string& entry = list_->entries.at(index_);
    entry.replace(addressBytes_ + 1, std::string::npos, path);
    if (list_->savedTo.empty())
        return {};
    return WriteEntries(list_->entries, list_->savedTo);
}

bool TPictureList::HasAddress(const std::string& address) const
{
    return addresses_.Contains(NormalizedUrl(address));
}

TListedPicture TPictureList::AddPicture(const std::string& address, const std::string& path)
{
    addresses_.Insert(NormalizedUrl(address));
    std::string entry;
    entry.reserve(address.size() + 1 + path.size());
    entry.append(address).append(1, '=').append(path);
    std::lock_guard<std::mutex> lock(list_->mutex);
    list_->entries.push_back(std::move(entry));
    return TListedPicture(list_, list_->entries.size() - 1, address.size());
}

TResult<void> TPictureList::SaveList(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(list_->mutex);
    TResult<void> written = WriteEntries(list_->entries, path);
    // savedTo is set only after a whole write, so after a failed save MovedTo still rewrites the
    // earlier file, or none.
    if (written)
        list_->savedTo = path;
    return written;
}
