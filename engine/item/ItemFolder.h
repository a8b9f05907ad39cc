#pragma once

#include <cstddef>
#include <string>

// Most bytes an item folder or file name adds to the item number: "_desc_", a number of
// up to ten digits and ".jpg" (the folders add "Item_" and a 13-byte suffix).
constexpr size_t kItemNameExtraBytes = 20;

// The item number as it may stand inside one folder or file name, whatever the page held:
// "/", "\", bytes below 0x20 and 0x7F become "_", then the text is cut to maxBytes. Every
// name built from it has a fixed prefix or suffix, so "." and ".." never form a path step.
std::string SafeItemName(const std::string& itemId, size_t maxBytes);

// SafeItemName cut so that each item folder and file name fits saveDir's file system.
std::string ItemNameIn(const std::string& saveDir, const std::string& itemId);

// saveDir + "Item_" + itemName + suffix + "/"; made with its parents when missing, and a
// failure left for the writers to meet.
std::string MakeItemFolder(const std::string& saveDir, const std::string& itemName,
                           const std::string& suffix);
