#include "engine/download/SavedBytes.h"

#include "platform/FileSystem.h"

std::string TSavedBytes::FirstFile(const std::string& sha256, const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [entry, added] = files_.emplace(sha256, path);
    return added ? std::string() : entry->second;
}

void TSavedBytes::NoteFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto [entry, added] = folders_.try_emplace(folder);
    if (!added)
        return;
    for (auto& [name, bytes] : PlainFilesIn(folder))
        entry->second.push_back({folder + name, bytes, {}});
}

bool TSavedBytes::HasEarlierFiles(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = folders_.find(folder);
    return found == folders_.end() || !found->second.empty();
}

std::string TSavedBytes::EarlierFile(const TPictureFacts& facts, const std::string& folder,
                                     const std::string& preferred)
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
        if (file.sha256.empty()) {
            const TPictureFacts earlier = ReadPictureFacts(file.path);
            if (earlier.Bytes != file.bytes)
                continue;  // gone or changed since the folder was listed
            file.sha256 = earlier.Sha256;
        }
        if (file.sha256 != facts.Sha256)
            continue;
        if (file.path == preferred)
            return preferred;
        if (first.empty())
            first = file.path;
    }
    return first;
}
