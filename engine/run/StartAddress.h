#pragma once

#include "engine/Settings.h"
#include "platform/Result.h"

#include <string>

// The page address a run starts from, checked alike for the window and the command line:
// trimmed, its scheme in small letters, the first address of a share text, a mobile item
// page as its PC page; or what is wrong when it cannot be collected.
TResult<std::string> CheckUrl(const std::string& text, const TSettings& settings);

// What the window and the command line both say when a start is refused.
constexpr const char* kBadAddress = "请先输入正确的网页地址";
constexpr const char* kFolderFailed = "创建保存目录失败,请检查。";

// True when the address's own host is the marketplace's or the mall's item host, letter
// case ignored.
bool IsItemPageAddress(const std::string& url, const TSettings& settings);
