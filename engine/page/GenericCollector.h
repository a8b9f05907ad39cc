#pragma once

#include "engine/page/CollectorHost.h"

#include <string>

// Collects the pictures of an ordinary page into the save folder, with "piclist.txt".
class TGenericCollector {
public:
    explicit TGenericCollector(ICollectorHost& host) : host_(host) {}

    void Collect(const std::string& url);

private:
    ICollectorHost& host_;
};
