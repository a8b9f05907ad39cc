#pragma once

#include "engine/page/CollectorHost.h"

#include <string>

class TPictureList;

// Collects an item page: its main pictures in their larger size into one folder, the
// description's pictures into another, each folder with its list file.
class TItemCollector {
public:
    explicit TItemCollector(ICollectorHost& host) : host_(host) {}

    void Collect(const std::string& url);

private:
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
