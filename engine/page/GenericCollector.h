#pragma once

#include "engine/page/CollectorHost.h"

#include <string>
#include <string_view>
#include <vector>

// Collects the pictures of an ordinary page into the save folder, with "piclist.txt".
class TGenericCollector {
public:
    explicit TGenericCollector(ICollectorHost& host) : host_(host) {}

    void Collect(const std::string& url);
    // The same for a page already fetched (and rendered, with the pictures only its
    // requests showed).
    void CollectPage(std::string_view page, const std::string& pageUrl,
                     const std::vector<std::string>& rendered);

private:
    ICollectorHost& host_;
};
