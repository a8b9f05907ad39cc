/*
 * Makes a uniquely named folder under the system temporary folder, exposes its path, lists
 * everything inside it, and deletes the whole tree when the object is destroyed. Copying is
 * deleted, so only one object ever removes a given folder. Two free helpers read and write whole
 * files in binary mode.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder()
    {
        // mkdtemp fills in the six trailing X's in place, so the pattern must be a writable string
        // passed through data(); path_ is set only after that succeeds.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imgarner-cli-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TTempFolder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Every file and folder inside, as sorted paths relative to the folder.
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            entries.push_back(std::filesystem::relative(entry.path(), path_).string());
        // Directory iteration order is unspecified, so sorting makes the list comparable between
        // runs.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    std::string path_;
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reading through istreambuf_iterator keeps every byte; a file that cannot be opened yields an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& data)
{
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << data;
}
