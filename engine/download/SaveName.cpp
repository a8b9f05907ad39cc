/*
 * Tracks the name a picture is written under. Choose fixes the wanted path. Claim gives the part
 * file that name, or the next free one when another writer's file stands there, and then points
 * the list entry at it.
 */
#include "engine/download/SaveName.h"

#include "engine/download/PictureFileName.h"
#include "engine/page/TextScan.h"

void TSaveName::Choose(const std::string& path)
{
    chosen_ = path;
    replaceable_ = FileIdAt(path);
}

std::string TSaveName::SavedPath() const
{
    return taken_.empty() ? chosen_ : FolderOfPath(chosen_) + taken_;
}

TResult<void> TSaveName::Claim(TPartFile& part)
{
    using TClaim = TPartFile::TClaim;
    const TResult<TClaim> own = part.Claim(chosen_, replaceable_);
    if (!own)
        return Unexpected(own.Error());
    if (own.Value() == TClaim::Claimed)
        return {};
    const std::string folder = FolderOfPath(chosen_);
    std::optional<TFailure> failure;
    const TNameTaken taken = [&](const std::string& name) {
        // After one failed claim, every later name answers as not taken, and the failure is
        // returned at the end instead of a name.
        if (failure)
            return false;
        const TResult<TClaim> claim = part.Claim(folder + name);
        if (!claim)
            failure = claim.Error();
        return claim && claim.Value() == TClaim::Taken;
    };
    const std::string name =
        FreeFileName(chosen_.substr(folder.size()), MaxFileNameBytes(folder), taken, TimeStamp);
    if (failure)
        return Unexpected(*failure);
    taken_ = name;
    const TResult<void> listed = listEntry_.MovedTo(folder + name);
    // A list that cannot be rewritten does not fail the claim; its reason is kept for ListError.
    listError_ = listed ? std::string() : listed.Error().reason;
    return {};
}
