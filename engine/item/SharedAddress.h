#pragma once

#include "engine/Settings.h"

#include <string>

// Addresses as people paste them from the marketplace's app: a share text
// ("【淘宝】https://m.tb.cn/h.AbCd?tk=x CZ0001 「title」"), a short link, a mobile item page.

// The first http or https address in text, up to the first blank, quote, angle bracket or
// byte beyond ASCII, without the sentence's closing punctuation; empty when it holds none.
std::string FirstWebAddress(const std::string& text);

// A mobile item page (h5.m.taobao.com/awp/core/detail.htm?id=N, detail.m.tmall.com/
// item.htm?id=N) as the PC item page of the same number on the settings' item or mall host;
// any other address as it is.
std::string PcItemAddress(const std::string& url, const TSettings& settings);

// The address a pasted text means: its first web address as a PC item page where it is a
// mobile one; the text itself when it holds none.
std::string SharedAddress(const std::string& text, const TSettings& settings);

// True for the marketplace's short links (m.tb.cn), which lead to an item page.
bool IsShortItemLink(const std::string& url);

// The item page a short link's page leads to: where its script sends the visitor (var url =
// '...'), else the first item page it names; empty when it names none.
std::string ItemAddressInShortLinkPage(const std::string& page, const TSettings& settings);

// The item's number in an address's query (id=N, digits only); empty when it names none.
std::string ItemNumberOf(const std::string& url);

// True for a PC item page of the settings' item or mall host, or a mobile item page.
bool IsKnownItemAddress(const std::string& url, const TSettings& settings);

// The item page a login page's address sends the visitor back to (its redirectURL), as a PC
// item page; empty when it names none.
std::string ItemAfterLogin(const std::string& loginUrl, const TSettings& settings);
