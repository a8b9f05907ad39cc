/*
 * Builds item folder and file names from an item number. SafeItemName turns path separators and
 * control bytes into "_" and cuts the text. ItemNameIn sets the cut to the save folder's name
 * limit less kItemNameExtraBytes. MakeItemFolder joins the parts and creates the folder.
 */
#include "engine/item/ItemFolder.h"

#include "platform/AsciiText.h"
#include "platform/FileSystem.h"

std::string SafeItemName(const std::string& itemId, size_t maxBytes)
{
    std::string name = itemId.substr(0, maxBytes);
    for (char& c : name)
        if (c == '/' || c == '\\' || IsControlByte(c))
            c = '_';
    return name;
}

std::string ItemNameIn(const std::string& saveDir, const std::string& itemId)
{
    const size_t limit = MaxFileNameBytes(saveDir);
    // A limit of twenty bytes or less still keeps one byte of the number.
    return SafeItemName(itemId, limit > kItemNameExtraBytes ? limit - kItemNameExtraBytes : 1);
}

std::string MakeItemFolder(const std::string& saveDir, const std::string& itemName,
                           const std::string& suffix)
{
    const std::string folder = saveDir + "Item_" + itemName + suffix + "/";
    // A folder that cannot be made fails the first file written in it, which says why.
    static_cast<void>(MakeFolders(folder));
    return folder;
}
