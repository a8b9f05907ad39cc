/*
 * Checks that ServerKeyOf gives one key per server: lowercase scheme and host with the port made
 * explicit, dropping user, path, query and fragment.
 */
#include "engine/download/DownloadScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Addresses of one server share one gate, whatever their spelling.
TEST(ServerKeyOf, OneKeyForEverySpellingOfOneServer)
{
    // A port-like text after '#' is not taken, and text that is no address comes back unchanged as
    // its own key.
    const std::pair<std::string, std::string> cases[] = {
        {"http://a.example/x.jpg", "http://a.example:80"},
        {"HTTP://A.EXAMPLE:80/y.jpg?z=1", "http://a.example:80"},
        {"http://user@a.example/x", "http://a.example:80"},
        {"https://a.example/x", "https://a.example:443"},
        {"https://a.example:8443", "https://a.example:8443"},
        {"http://[::1]:9000/p", "http://[::1]:9000"},
        {"http://a.example#x/y:81", "http://a.example:80"},
        {"not an address", "not an address"},
    };
    for (const auto& [url, key] : cases)
        EXPECT_EQ(ServerKeyOf(url), key) << url;
}
