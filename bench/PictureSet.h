#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The pictures and pages of the benchmark site. A picture's size and bytes follow from its
// index alone, so the driver can check every file without keeping a copy.
class TPictureSet {
public:
    static constexpr size_t kMinBytes = 2 * 1024;
    static constexpr size_t kMaxBytes = 500 * 1024;
    static constexpr int kMaxPictures = 99999;

    TPictureSet();

    static size_t SizeOf(int index);
    std::string_view BytesOf(int index) const;

    // "/pics/p00042.jpg" and its file name "p00042.jpg".
    static std::string PathOf(int index);
    static std::string FileNameOf(int index);
    // Index named by a picture path, -1 for any other path.
    static int IndexOfPath(std::string_view path);

    // "/page-200.html": a page referencing pictures 0 .. count-1 in img tags.
    static std::string PagePath(int count);
    static std::string PageText(int count);

private:
    static size_t OffsetOf(int index);

    std::string block_;
};
