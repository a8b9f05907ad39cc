// The built imgarner-cli on a wiki's article whose thumbnails link to the pages about their
// files: each picture is saved as the original those pages name.
#include "CliProcess.h"
#include "TempFolder.h"
#include "TestFixtures.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// Replaces each occurrence of from with to, left to right; the next search starts just past the
// inserted text, so a to that itself contains from is not replaced again. Example: Replaced("aXa",
// "a", "ba") gives "baXba", not an endless run of b's.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Reads a fixture from the thumbnail-pages folder under the fixtures directory given to the build
// as IMGARNER_TEST_FIXTURES.
std::string Fixture(const std::string& name)
{
    return ReadBytes(std::string(IMGARNER_TEST_FIXTURES) + "/thumbnail-pages/" + name);
}

// Distinct targets only: a repeated request collapses into one entry, so the test pairs this set
// with Requests().size() to show each target was asked for once.
std::set<std::string> TargetsOf(const TTestHttpServer& server)
{
    std::set<std::string> targets;
    for (const TRecordedRequest& request : server.Requests())
        targets.insert(request.target);
    return targets;
}

TEST(ImgarnerCliThumbnailPages, ThumbnailsOfAWikiAreSavedAsTheirOriginals)
{
    // Each picture gets its own bytes, so every saved file can be traced to the one response that
    // produced it.
    const std::string tower = PictureBytes("tower, 4000 x 3000");
    const std::string bridge = PictureBytes("bridge, the file itself");
    const std::string gone = PictureBytes("gone, only its thumbnail");
    const std::string logo = PictureBytes("the wiki's logo");
    // The wiki's pictures live on their own server, as upload.wikimedia.org does.
    TTestHttpServer upload({
        {"/wikipedia/commons/5/5c/Eiffel_Tower_at_dusk.jpg", TScriptedResponse::Ok(tower)},
        {"/wikipedia/commons/thumb/5/5c/Eiffel_Tower_at_dusk.jpg/220px-Eiffel_Tower_at_dusk.jpg",
         TScriptedResponse::Ok(PictureBytes("tower, 220px"))},
        {"/w/images/7/7e/Wappen_Beispielstadt.png", TScriptedResponse::Ok(bridge)},
        {"/thumb/e/ef/Gone.jpg/220px-Gone.jpg", TScriptedResponse::Ok(gone)},
    });
    const std::string uploadHost = upload.Origin().substr(std::string("http:").size());
    // The large file page names its original with a scheme-relative host, so the scheme-free host
    // replaces it; the small page uses full https addresses, so the full origin of the upload
    // server replaces those.
    const std::string filePage =
        Replaced(Fixture("wiki-file-large.html"), "//upload.wikimedia.org", uploadHost);
    const std::string smallFilePage =
        Replaced(Fixture("wiki-datei-small.html"), "https://de.wikipedia.org", upload.Origin());
    // Four pictures, each reached another way: a figure thumbnail whose link leads to a file page
    // naming the original, a small picture behind a Datei page, a thumbnail whose link page the
    // wiki does not serve, and a logo named only by a preload link in head. The byline div carries
    // image-like attributes and a url(none) style that must yield nothing.
    const std::string article =
        "<!DOCTYPE html><html><head><title>Tower - Wiki</title>"
        "<link rel=preload as=image href=\"/static/logo.png\"></head><body>"
        "<figure typeof=\"mw:File/Thumb\"><a href=\"/wiki/File:Eiffel_Tower_at_dusk.jpg\" "
        "class=\"mw-file-description\"><img src=\"" + uploadHost +
        "/wikipedia/commons/thumb/5/5c/Eiffel_Tower_at_dusk.jpg/220px-Eiffel_Tower_at_dusk.jpg\""
        " srcset=\"" + uploadHost +
        "/wikipedia/commons/thumb/5/5c/Eiffel_Tower_at_dusk.jpg/440px-Eiffel_Tower_at_dusk.jpg"
        " 2x\" width=220 height=165 class=\"mw-file-element\"></a><figcaption>At dusk"
        "</figcaption></figure>"
        "<span typeof=\"mw:File\"><a href=\"/wiki/Datei:Wappen_Beispielstadt.png\" "
        "class=\"mw-file-description\"><img src=\"" + uploadHost +
        "/w/images/7/7e/Wappen_Beispielstadt.png\" width=60 height=70></a></span>"
        "<span typeof=\"mw:File\"><a href=\"/w/index.php?title=File:Gone.jpg&amp;redirect=no\">"
        "<img src=\"" + uploadHost + "/thumb/e/ef/Gone.jpg/220px-Gone.jpg\"></a></span>"
        "<div class=\"byline\" data-image-id=\"1*2KPmF3Qx9w_8H0yJ.jpeg\" "
        "data-src='{\"default\":\"//nowhere\"}' style=\"background-image:url(none)\"></div>"
        "</body></html>";
    // No route is scripted for the index.php page of Gone.jpg, so that lookup gets nothing usable
    // and the CLI keeps the thumbnail.
    TTestHttpServer wiki({
        {"/wiki/Tower", TScriptedResponse::Ok(article)},
        {"/wiki/File:Eiffel_Tower_at_dusk.jpg", TScriptedResponse::Ok(filePage)},
        {"/wiki/Datei:Wappen_Beispielstadt.png", TScriptedResponse::Ok(smallFilePage)},
        {"/static/logo.png", TScriptedResponse::Ok(logo)},
    });
    TTempFolder temp;

    // The output folder "out" is relative, so it lands under the temp folder that the checks below
    // read from.
    const TCliResult result = RunCli({wiki.Url("/wiki/Tower"), "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // Standard error carries only the summary, with four saved and zero failed.
    EXPECT_EQ(result.err, "已保存 4 张图片，失败 0 张\n");
    EXPECT_EQ(ReadBytes(temp / "out/Eiffel_Tower_at_dusk.jpg"), tower);
    EXPECT_EQ(ReadBytes(temp / "out/Wappen_Beispielstadt.png"), bridge);
    // Its page is missing and the wiki's original address of it too: the thumbnail stays,
    // under the original's name.
    EXPECT_EQ(ReadBytes(temp / "out/Gone.jpg"), gone);
    EXPECT_EQ(ReadBytes(temp / "out/logo.png"), logo);
    // Beside the pictures only piclist.txt is written; neither the 220px nor the 440px tower
    // thumbnail is saved next to its original.
    EXPECT_EQ(temp.Tree(), (std::vector<std::string>{
                               "out", "out/Eiffel_Tower_at_dusk.jpg", "out/Gone.jpg",
                               "out/Wappen_Beispielstadt.png", "out/logo.png",
                               "out/piclist.txt"}));
    // The article, its pictures, and the pages behind its thumbnails, each once; no
    // description page asked for as a picture, no thumbnail beside its original.
    EXPECT_EQ(TargetsOf(wiki),
              (std::set<std::string>{"/wiki/Tower", "/wiki/File:Eiffel_Tower_at_dusk.jpg",
                                     "/wiki/Datei:Wappen_Beispielstadt.png",
                                     "/w/index.php?title=File:Gone.jpg&redirect=no",
                                     "/static/logo.png"}));
    // Five requests for five distinct targets: nothing was fetched twice. The recorded Gone.jpg
    // target has "&amp;" already decoded to "&".
    EXPECT_EQ(wiki.Requests().size(), 5u);
    // For Gone.jpg the CLI also asks for "/e/ef/Gone.jpg", the thumbnail path with "/thumb" and
    // the trailing size segment removed; that route is not scripted, so the thumbnail is what gets
    // saved.
    EXPECT_EQ(TargetsOf(upload),
              (std::set<std::string>{"/wikipedia/commons/5/5c/Eiffel_Tower_at_dusk.jpg",
                                     "/w/images/7/7e/Wappen_Beispielstadt.png",
                                     "/e/ef/Gone.jpg", "/thumb/e/ef/Gone.jpg/220px-Gone.jpg"}));
    EXPECT_EQ(upload.Requests().size(), 4u);
    // Standard output counts the linked pages read (3) and how many of them named a large picture
    // (2); Gone.jpg's page is the one that gave none.
    EXPECT_NE(result.out.find("缩略图链接的页面：读取 3 个，其中 2 个给出大图"), std::string::npos)
        << result.out;
}

}  // namespace
