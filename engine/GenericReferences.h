#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Rules that turn one match of the picture pattern into an address and a file name.
// They touch neither the network nor the disk; time and the folder come in as callbacks.

using TStampSource = std::function<std::string()>;
using TNameTaken = std::function<bool(const std::string& name)>;

// Picture tags and background attributes of a lower-cased page.
extern const char* const kPictureTagPattern;

// The reference one match names, without quotes and later attributes; empty when none.
std::string ReferenceOfMatch(std::string_view match);

// The reference completed against the page's site root (which ends with "/").
std::string AbsoluteAddress(const std::string& reference, const std::string& siteRoot);

// The name a picture at address is saved under before the folder is looked at. It is always
// one path component: never empty, ".", "..", nor holding "/" or a NUL byte.
std::string PictureFileName(const std::string& address, const TStampSource& stamp);

// name itself when it has at most maxBytes bytes; otherwise its beginning and its extension,
// maxBytes in all. An extension longer than half of maxBytes is cut like the rest.
std::string FitFileName(const std::string& name, size_t maxBytes);

// The first of fileName, stamp + "_" + fileName, stamp + "_" + stamp + "_" + fileName, ...
// that is not taken, each fitted to maxBytes (taken as at least 64). Once the stamps would
// crowd out the name, a running number after one stamp keeps every further try distinct,
// so the search ends even when many tries fall within one second.
std::string FreeFileName(const std::string& fileName, size_t maxBytes, const TNameTaken& taken,
                         const TStampSource& stamp);
