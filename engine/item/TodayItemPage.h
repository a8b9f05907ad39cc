#pragma once

#include <string>
#include <vector>

// What an item page of today's form shows once its script has drawn it: the title in
// h1[class*="mainTitle--"], the gallery (#picGalleryEle thumbnailPic-- and mainPic-- pictures),
// the variants (valueItemImg--) and the description (.desc-root / .descV8-container, its
// pictures and the backgrounds of its elements' style). The part
// of a class after "--" changes with each deploy, and some deploys put a module in front.
struct TTodayItemPage {
    bool Recognised = false;  // the title or a gallery picture was found
    std::string Title;        // UTF-8, blanks folded
    // Originals, each once, in the order shown; a variant that is also a gallery picture is
    // left to the gallery.
    std::vector<std::string> Gallery;
    std::vector<std::string> Variants;
    std::vector<std::string> Description;
};

// Reads a rendered DOM (UTF-8, a byte order mark allowed); addresses resolve against pageUrl.
TTodayItemPage ReadTodayItemPage(const std::string& markup, const std::string& pageUrl);

// The original of a picture the marketplace serves in a processed size: "//" addresses on
// https, the address cut after its first picture extension (".jpg_q50.jpg_.webp" ends at
// ".jpg"); empty for what is no http(s) address (data:, javascript:).
std::string ItemOriginal(const std::string& reference, const std::string& pageUrl);

// True when the page the marketplace answered with is its login page: it ended on a login
// host, or it holds the login form.
bool IsLoginPage(const std::string& pageUrl, const std::string& page);
