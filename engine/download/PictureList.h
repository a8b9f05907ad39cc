#pragma once

#include "engine/download/NameSet.h"
#include "platform/Result.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The entries of one list and the file they were saved to, shared with the download tasks
// so that a picture that had to take another name is listed under it.
struct TListEntries {
    std::mutex mutex;
    std::vector<std::string> entries;
    std::string savedTo;  // empty until the list is saved
};

// One entry of a list, held by the task that fetches its picture.
class TListedPicture {
public:
    TListedPicture() = default;
    TListedPicture(std::shared_ptr<TListEntries> list, size_t index, size_t addressBytes);

    // Any thread: the picture was saved at path instead; a list already saved is written
    // again, or the list file's error is given.
    TResult<void> MovedTo(const std::string& path) const;

private:
    std::shared_ptr<TListEntries> list_;
    size_t index_ = 0;
    size_t addressBytes_ = 0;  // the entry's address, before its "="
};

// Pictures one collector started, as "address=path" entries in the order added.
class TPictureList {
public:
    // True when a picture was added under an address equal to this one in normal form
    // (NormalizedUrl): "/cs/aBc9.jpg" and "/cs/AbC9.jpg" are two pictures on a server that
    // tells capitals apart, as image hosts' ids do.
    bool HasAddress(const std::string& address) const;
    TListedPicture AddPicture(const std::string& address, const std::string& path);
    // Creates or replaces the file: every entry followed by CR LF, in one write; or gives
    // why the file cannot be made or written whole.
    TResult<void> SaveList(const std::string& path) const;

private:
    const std::shared_ptr<TListEntries> list_ = std::make_shared<TListEntries>();
    // Every entry's address once in normal form, so that a look-up need not walk the list.
    TNameSet addresses_;
};
