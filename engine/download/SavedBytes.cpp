/*
 * Remembers the first file this process saved of each content, keyed by byte count and fast hash.
 * Once per folder, it also lists the plain files already there with their sizes. A match by size
 * and hash is returned only after part.HoldsBytesOf confirms the bytes. Each method works under
 * one mutex, so two tasks with the same bytes see each other.
 */
#include "engine/download/SavedBytes.h"

namespace {

// The first file of some bytes may still be a part file being placed at its name, so its
// name is tried on either side of the part.
bool HoldsPart(const TPartFile& part, const std::string& path, const std::string& partPath)
{
    // The path is checked again after the part file, because the part may be renamed to path
    // between the first two checks.
    return part.HoldsBytesOf(path) ||
           (!partPath.empty() && (part.HoldsBytesOf(partPath) || part.HoldsBytesOf(path)));
}

}  // namespace

std::string TSavedBytes::FirstFile(const TPictureFacts& facts, const TPartFile& part,
                                   const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TFirstFile>& files = files_[{facts.Bytes, facts.FastHash}];
    for (const TFirstFile& file : files)
        if (HoldsPart(part, file.path, file.part))
            return file.path;
    // No recorded file holds these bytes, so the caller becomes their first file, and its part
    // path is kept until Placed.
    files.push_back({path, part.Path()});
    return {};
}

void TSavedBytes::Placed(const TPictureFacts& facts, const std::string& path,
                         const std::string& placed)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (TFirstFile& file : files_[{facts.Bytes, facts.FastHash}])
        if (file.path == path)
            file = {placed, {}};
}

void TSavedBytes::Note(const TPictureFacts& facts, const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<TFirstFile>& files = files_[{facts.Bytes, facts.FastHash}];
    // This path is recorded only when the content has no first file yet.
    if (files.empty())
        files.push_back({path, {}});
}

void TSavedBytes::NoteFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [entry, added] = folders_.try_emplace(folder);
    if (!added)
        return;
    // Hashes are left empty here and read only when a picture of the same size is judged.
    for (auto& [name, bytes] : PlainFilesIn(folder))
        entry->second.push_back({folder + name, bytes, {}});
}

bool TSavedBytes::HasEarlierFiles(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = folders_.find(folder);
    // A folder that has not been listed yet counts as possibly holding earlier files.
    return found == folders_.end() || !found->second.empty();
}

std::string TSavedBytes::EarlierFile(const TPictureFacts& facts, const TPartFile& part,
                                     const std::string& folder, const std::string& preferred)
{
    // Under the lock, so that two pictures of the same bytes never both find none.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = folders_.find(folder);
    if (found == folders_.end())
        return {};
    std::string first;
    for (TEarlierFile& file : found->second) {
        if (file.bytes != facts.Bytes)
            continue;
        if (file.fastHash.empty()) {
            const TPictureFacts earlier = ReadPictureFacts(file.path, false);
            if (earlier.Bytes != file.bytes)
                continue;  // gone or changed since the folder was listed
            file.fastHash = earlier.FastHash;
        }
        // Once a first match is found, only the preferred file is still sought.
        if (file.fastHash != facts.FastHash || (!first.empty() && file.path != preferred))
            continue;
        if (!part.HoldsBytesOf(file.path))
            continue;
        if (file.path == preferred)
            return preferred;
        first = file.path;
    }
    return first;
}
