#pragma once

#include "engine/download/PictureList.h"
#include "platform/FileSystem.h"

#include <optional>
#include <string>

// The name a picture is saved under: the one chosen for it, or, when another writer has put
// a file there since, the next free name by the collector's rule, which its list follows.
class TSaveName {
public:
    // The file that stands at path now may be replaced; any other file later put there is
    // another writer's and stays.
    void Choose(const std::string& path);
    // The file under the picture's own name when the chosen one had to be another.
    void SetExisting(const std::string& path) { existing_ = path; }
    // The list entry that names the picture's file.
    void SetListEntry(TListedPicture entry) { listEntry_ = std::move(entry); }

    const std::string& Chosen() const { return chosen_; }
    const std::string& Existing() const { return existing_; }
    // Gives the part file its name, or the system's reason why it cannot.
    TResult<void> Claim(TPartFile& part);
    // Where the picture was saved: the chosen name, or the free name it took beside it.
    std::string SavedPath() const;
    // The name the picture took when not the chosen one; empty otherwise.
    const std::string& TakenName() const { return taken_; }
    // What writing the list again said, empty when nothing went wrong.
    const std::string& ListError() const { return listError_; }

private:
    std::string chosen_;
    std::optional<TFileId> replaceable_;
    std::string existing_;
    TListedPicture listEntry_;
    std::string taken_;
    std::string listError_;
};
