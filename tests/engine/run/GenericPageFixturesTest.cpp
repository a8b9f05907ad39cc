/*
 * Runs the engine against saved real pages, each served from its fixture folder by a local test
 * server, and checks the resulting picture list against three recorded lists: the pictures a
 * careful person wants, the full-size pictures the page only links to, and the pictures a browser
 * loaded. Outside hosts in served pages and in the lists are rewritten to /outside/HOST on the
 * local origin, so the expected addresses and the requests line up. The test then checks that
 * every request the server recorded names something the page names, and prints a summary line for
 * each case.
 */
#include "TestFixtures.h"
#include "HttpTestEnvironment.h"
#include "TempFolder.h"
#include "TestHttpServer.h"
#include "TestRun.h"
#include "engine/page/PageReferences.h"
#include "engine/page/ResolveUrl.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The copies kept beside the tests.
std::string FixturesInSource()
{
    return std::string(IMGARNER_TEST_FIXTURES);
}

// Real pages written by others, with the pictures a careful person wants from each and
// those a browser loaded, kept in tests/fixtures; IMGARNER_FIXTURES points elsewhere.
std::string FixturePages()
{
    // A set IMGARNER_FIXTURES replaces the in-source folder, and "/pages/" is appended either way.
    const char* folder = std::getenv("IMGARNER_FIXTURES");
    return (folder ? std::string(folder) : FixturesInSource()) + "/pages/";
}

// Splits on newlines, drops a trailing CR and skips empty lines, so "a\r\n\nb" gives {"a","b"}.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Outside hosts named by the served pages, in any of their forms, point at this server under
// /outside/HOST, so nothing ever leaves 127.0.0.1.
std::string KeptInside(const std::string& text, const std::string& origin)
{
    static const std::regex outside(
        R"((https?:)?//([A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+)(?=[/:"')?>,\s]|$))");
    std::string kept;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), outside), end; match != end;
         ++match) {
        // Copies the text between the previous match and this one unchanged.
        kept.append(last, text.cbegin() + match->position());
        const std::string host = (*match)[2];
        kept += host == "127.0.0.1" ? match->str() : origin + "/outside/" + host;
        last = text.cbegin() + match->position() + match->length();
    }
    // Appends the tail after the last match, or the whole text if nothing matched.
    kept.append(last, text.cend());
    return kept;
}

// What a fixture's list names at its recorded port, at this test's server.
std::string Here(const std::string& address, const std::string& origin)
{
    static const std::regex recorded(R"(^http://127\.0\.0\.1:[0-9]+)");
    if (std::regex_search(address, recorded))
        return std::regex_replace(address, recorded, origin);
    return KeptInside(address, origin);
}

std::string PathOf(const std::string& address)
{
    const size_t slash = address.find('/', address.find("//") + 2);
    return slash == std::string::npos ? "/" : address.substr(slash);
}

// Serves a fixture folder: "/" is index.html, pages and style sheets have outside hosts
// turned inward, every request is recorded.
TTestHttpServer::THandler FolderServer(const std::string& folder, const std::string* origin)
{
    // origin is read through the pointer at request time, because the server's origin is known
    // only after the server exists.
    return [folder, origin](const TRecordedRequest& request) {
        std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/")
            path = "/index.html";
        const std::string file = folder + path;
        // A path containing ".." is refused, so no request reads outside the folder. Missing files
        // answer 404.
        if (path.find("..") != std::string::npos || !std::filesystem::is_regular_file(file))
            return TScriptedResponse::NotFound();
        std::string body = ReadBytes(file);
        const std::string extension = std::filesystem::path(file).extension();
        // Only pages and style sheets are rewritten. Other files, pictures included, are sent byte
        // for byte, with the text/html type.
        if (extension == ".html" || extension == ".css")
            body = KeptInside(body, *origin);
        return TScriptedResponse::Ok(body, extension == ".css" ? "text/css" : "text/html");
    };
}

struct TPageCase {
    const char* folder;
    const char* page;                 // request target of the page
    // The engine may fetch these sheets, so their paths are allowed among the requests.
    std::vector<std::string> sheets;  // style sheets the page links, recorded addresses
};

// The page's pictures are found, saved byte for byte and listed, and nothing is requested
// that the page does not name.
TEST(GenericPageFixtures, RealPagesGiveTheirPictures)
{
    const std::string pages = FixturePages();
    if (!std::filesystem::is_directory(pages))
        GTEST_SKIP() << "no fixture pages at " << pages;
    const TPageCase cases[] = {
        {"01-backbone-docs", "/", {}},
        {"03-creative-landing",
         "/",
         {"https://cdn.jsdelivr.net/npm/bootstrap-icons@1.5.0/font/bootstrap-icons.css",
          "https://fonts.googleapis.com/css?family=Merriweather+Sans:400,700",
          "https://fonts.googleapis.com/css?family=Merriweather:400,300,300italic,400italic,"
          "700,700italic",
          "https://cdnjs.cloudflare.com/ajax/libs/SimpleLightbox/2.1.0/simpleLightbox.min.css",
          "http://127.0.0.1:1/css/styles.css"}},
        {"05-mdn-responsive-images", "/responsive.html", {}},
    };
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = pages + c.folder;
        std::string origin;
        // The handler holds &origin, which is filled in on the next line before any run starts.
        TTestHttpServer server(FolderServer(folder, &origin));
        origin = server.Origin();
        TTempFolder saveDir;
        bool ended = false;
        {
            // Should an outside name slip through the rewriting, it still reaches only this
            // server.
            TScopedConnectOverrides onlyHere({"::127.0.0.1:" + std::to_string(server.Port())});
            TTestEngine run;
            // The connect overrides end with this block, once the run is over.
            ended = run.RunToEnd(server.Url(c.page), saveDir.Path());
        }
        // A failure here ends the whole test, so later cases are not run.
        ASSERT_TRUE(ended);

        std::map<std::string, std::string> listed;  // address -> saved path
        for (const std::string& entry : Lines(ReadBytes(saveDir / "piclist.txt"))) {
            const size_t split = entry.rfind("=" + saveDir.Path());
            ASSERT_NE(split, std::string::npos) << entry;
            listed[entry.substr(0, split)] = entry.substr(split + 1);
        }

        // A thumbnail wrapped in a link to a picture is saved as that picture, listed under
        // the thumbnail's address.
        const std::string pageFile = c.page == std::string("/") ? "/index.html" : c.page;
        // The page is parsed after the same rewriting the server applies, so its references
        // resolve to local addresses.
        const std::vector<TPageReference> references =
            FindPageReferences(KeptInside(ReadBytes(folder + pageFile), origin)).references;
        std::map<std::string, std::string> linkedOf;  // thumbnail -> the picture it links to
        std::map<std::string, std::string> thumbnailOf;
        for (const TPageReference& reference : references) {
            std::string thumbnail;
            std::string linked;
            // Only references that link to a picture, with both addresses resolvable against the
            // page, give a pair.
            if (!reference.linkedPicture.empty()
                && ResolveHttpUrl(server.Url(c.page), reference.value, thumbnail)
                && ResolveHttpUrl(server.Url(c.page), reference.linkedPicture, linked)) {
                // emplace keeps the first pairing when an address repeats.
                linkedOf.emplace(thumbnail, linked);
                thumbnailOf.emplace(linked, thumbnail);
            }
        }

        int wanted = 0;
        int found = 0;
        for (const std::string& line : Lines(ReadBytes(folder + "/expected-pictures.txt"))) {
            ++wanted;
            found += listed.count(Here(line, origin)) > 0;
            EXPECT_TRUE(listed.count(Here(line, origin))) << "not started: " << line;
        }
        // The 95% bar passes 19 of 20 (1900 >= 1900), though each missing picture has already
        // failed the EXPECT above.
        EXPECT_GE(found * 100, wanted * 95);
        // Full-size pictures the page only links to.
        const std::string linkedFile = folder + "/expected-linked-pictures.txt";
        if (std::filesystem::is_regular_file(linkedFile))
            for (const std::string& line : Lines(ReadBytes(linkedFile))) {
                // Linked pictures add to wanted only after the 95% check, so they count in the
                // printed totals alone.
                ++wanted;
                auto entry = listed.find(Here(line, origin));
                const auto thumbnail = thumbnailOf.find(Here(line, origin));
                // A linked picture may be listed under the address of the thumbnail that wraps it,
                // so the thumbnail's entry is used.
                if (entry == listed.end() && thumbnail != thumbnailOf.end())
                    entry = listed.find(thumbnail->second);
                found += entry != listed.end();
                ASSERT_NE(entry, listed.end()) << "linked, not started: " << line;
                EXPECT_EQ(ReadBytes(entry->second), ReadBytes(folder + PathOf(line))) << line;
            }

        int saved = 0;
        int ownServer = 0;
        // Each line holds an address, then a tab. Only addresses on the recorded local server are
        // checked, since outside ones were never fixture files.
        for (const std::string& line : Lines(ReadBytes(folder + "/browser-pictures.txt"))) {
            const std::string address = line.substr(0, line.find('\t'));
            if (address.rfind("http://127.0.0.1:", 0) != 0)
                continue;
            ++ownServer;
            const std::string here = Here(address, origin);
            const auto entry = listed.find(here);
            ASSERT_NE(entry, listed.end()) << "not listed: " << address;
            ASSERT_TRUE(PathExists(entry->second)) << "not saved: " << address;
            const auto linked = linkedOf.find(here);
            // For a thumbnail that links to a picture, the saved file must equal the linked
            // full-size picture rather than the thumbnail.
            const std::string largest =
                linked == linkedOf.end() ? address : Here(linked->second, origin);
            EXPECT_EQ(ReadBytes(entry->second), ReadBytes(folder + PathOf(largest))) << address;
            saved += ReadBytes(entry->second) == ReadBytes(folder + PathOf(largest));
        }

        // Request targets keep their query, so these paths keep theirs too; PathOf leaves the
        // query in place.
        std::set<std::string> named = {c.page};
        for (const auto& [address, path] : listed)
            named.insert(PathOf(address));
        for (const auto& [thumbnail, linked] : linkedOf)
            named.insert(PathOf(linked));
        // The pages a thumbnail links to are read for its full-size picture.
        std::string behind;
        for (const TPageReference& reference : references)
            if (!reference.pageBehind.empty()
                && ResolveHttpUrl(server.Url(c.page), reference.pageBehind, behind))
                named.insert(PathOf(behind));
        for (const std::string& sheet : c.sheets)
            named.insert(PathOf(Here(sheet, origin)));
        std::set<std::string> neverAnswered;
        for (const TRecordedRequest& request : server.Requests()) {
            // Requests for paths missing from the folder got a 404. They are counted rather than
            // failed, unless the page never named them.
            EXPECT_TRUE(named.count(request.target)) << "not named: " << request.target;
            std::string file = request.target.substr(0, request.target.find('?'));
            if (file == "/")
                file = "/index.html";
            if (!std::filesystem::is_regular_file(folder + file))
                neverAnswered.insert(request.target);
        }
        // The summary is printed per case whatever the expectations gave.
        std::printf("%-26s wanted %2d found %2d | browser on own server %2d saved %2d | "
                    "started %2zu | requests %2zu, %zu addresses never answerable\n",
                    c.folder, wanted, found, ownServer, saved, listed.size(),
                    server.Requests().size(), neverAnswered.size());
    }
}

}  // namespace
