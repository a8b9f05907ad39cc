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

bool TSaveName::Claim(TPartFile& part)
{
    using TClaim = TPartFile::TClaim;
    switch (part.Claim(chosen_, replaceable_)) {
    case TClaim::Claimed:
        return true;
    case TClaim::Failed:
        return false;
    case TClaim::Taken:
        break;
    }
    const std::string folder = FolderOfPath(chosen_);
    bool failed = false;
    const TNameTaken taken = [&](const std::string& name) {
        if (failed)
            return false;
        switch (part.Claim(folder + name)) {
        case TClaim::Claimed:
            return false;
        case TClaim::Taken:
            return true;
        case TClaim::Failed:
            break;
        }
        failed = true;
        return false;
    };
    const std::string name =
        FreeFileName(chosen_.substr(folder.size()), MaxFileNameBytes(folder), taken, TimeStamp);
    if (failed)
        return false;
    taken_ = name;
    const TResult<void> listed = listEntry_.MovedTo(folder + name);
    listError_ = listed ? std::string() : listed.Error().reason;
    return true;
}
