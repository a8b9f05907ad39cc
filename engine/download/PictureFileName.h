#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

// How a picture's address becomes a free file name in the save folder. Nothing here touches
// the network or the disk; time and the folder come in as callbacks.

using TStampSource = std::function<std::string()>;
using TNameTaken = std::function<bool(const std::string& name)>;

// The name a picture at address is saved under before the folder is looked at, with the
// address's own capitals and extension. It is always one path component: never empty, "."
// or "..", never holding "/" or a control byte (0x00 to 0x1F, 0x7F), and never beginning
// like the program's hidden part files (kPartFilePrefix): such a name's "." becomes "_".
// With readable, percent-encoded UTF-8 in the name is decoded first ("%E4%B8%80" to "一");
// a name whose decoded bytes are not UTF-8 stays as written.
std::string PictureFileName(const std::string& address, const TStampSource& stamp,
                            bool readable = false);

// name with every "%XX" decoded when the result is UTF-8 without C1 controls; otherwise
// name itself.
std::string DecodedUtf8Name(const std::string& name);

// name itself when it has at most maxBytes bytes; otherwise its beginning and its extension,
// maxBytes in all, never cut inside a UTF-8 character. An extension longer than half of
// maxBytes is cut like the rest.
std::string FitFileName(const std::string& name, size_t maxBytes);

// The first of fileName, stamp + "_" + fileName, stamp + "_1_" + fileName,
// stamp + "_2_" + fileName, ... that is not taken, each fitted to maxBytes (taken as at
// least 64): one stamp, never a stack of them, and the running number keeps every further
// try distinct, so the search ends even when many tries fall within one second.
// With a memo, a search skips the tries that earlier searches of the same name under the
// same stamp found taken; the answer is the same as without it as long as the caller holds
// every returned name taken and the clock does not move within a search. Many pictures of
// one name thus cost each a few tries instead of one for every picture of that name
// before it.
using TFreeNameMemo = std::unordered_map<std::string, unsigned long long>;
std::string FreeFileName(const std::string& fileName, size_t maxBytes, const TNameTaken& taken,
                         const TStampSource& stamp, TFreeNameMemo* memo = nullptr);
