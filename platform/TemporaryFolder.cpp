/*
 * Creates a uniquely named folder with mkdtemp in the constructor and deletes its whole tree in
 * the destructor.
 */
#include "platform/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

TTemporaryFolder::TTemporaryFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/" + prefix +
                          "-XXXXXX";
    // On failure path_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TTemporaryFolder::~TTemporaryFolder()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
