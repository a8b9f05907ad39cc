#pragma once

#include "engine/page/CollectorHost.h"

#include <string>
#include <vector>

class TPictureList;
struct TTodayItemPage;

// Collects an item page: its main pictures in their larger size into one folder, the
// variants' and the description's pictures into others, each folder with its list file. A
// login page is no item's; an item page of no known form is collected as any page.
class TItemCollector {
public:
    explicit TItemCollector(ICollectorHost& host) : host_(host) {}

    void Collect(const std::string& url);

private:
    // Today's pages, as their script drew them: gallery, variants and description.
    void CollectToday(const std::string& page, const TTodayItemPage& item);
    // Starts each address into the item's folder of that suffix as number + infix + n, and
    // writes its list; gives how many started.
    int StartAll(const std::vector<std::string>& addresses, const std::string& folderSuffix,
                 const std::string& infix, const std::string& listName);
    void CollectMainPictures(const std::string& page);
    // descUrl is the description's own address, against which relative pictures resolve
    // (or against the description's <base>).
    void CollectDescPictures(const std::string& description, const std::string& descUrl);
    // Writes a folder's list; a failure is reported and the item goes on.
    void SaveList(const TPictureList& pictures, const std::string& path);

    ICollectorHost& host_;
    std::string pageUrl_;  // the page's own address once fetched, after its redirects
    std::string base_;     // what the page's references resolve against: its <base> or pageUrl_
    std::string itemId_;
};
