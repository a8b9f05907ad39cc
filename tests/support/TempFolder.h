#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it holds.
class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "imgarner-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder's path, without a trailing "/".
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Every file and folder inside, as sorted paths relative to the folder.
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            entries.push_back(std::filesystem::relative(entry.path(), path_).string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    std::string path_;
};

// A fresh temporary folder that is also the working folder while it lives, so that
// relative names stay inside it.
class TWorkingTempFolder : public TTempFolder {
public:
    TWorkingTempFolder() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(Path());
    }
    ~TWorkingTempFolder()
    {
        std::error_code error;
        std::filesystem::current_path(previous_, error);
        if (error)
            ADD_FAILURE() << "cannot return to " << previous_ << ": " << error.message();
    }

private:
    std::filesystem::path previous_;
};

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry of a folder by name: a file's bytes, "<folder>" or "<link>".
inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        contents[name] = entry.is_symlink()     ? "<link>"
                         : entry.is_directory() ? "<folder>"
                                                : ReadBytes(entry.path().string());
    }
    return contents;
}
