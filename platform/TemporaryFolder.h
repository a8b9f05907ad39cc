#pragma once

#include <string>

// A new private folder under $TMPDIR (else /tmp) named after prefix, removed with all it
// holds when this goes. Path() is empty when none could be made.
class TTemporaryFolder {
public:
    explicit TTemporaryFolder(const std::string& prefix);
    ~TTemporaryFolder();
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
