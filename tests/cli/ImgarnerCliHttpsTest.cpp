// The command line end to end over TLS and through redirects, against Debian's nginx with a
// certificate of the tests' own CA.
#include "CliProcess.h"
#include "HttpTestEnvironment.h"
#include "NginxServer.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestTlsNginx.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The two pictures are built from literals holding non-text bytes, so their lengths are given by
// count. The downloads must match these strings exactly.
const std::string kPictureA = std::string("\xFF\xD8\xFF\xE0 jpeg a", 10);
const std::string kPictureB = std::string("\x89PNG\r\n\x1A\n png b", 13);

class ImgarnerCliHttps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ClearProxyEnvironment(); }

    void SetUp() override
    {
        if (!TNginxServer::Installed())
            GTEST_SKIP() << "nginx is not installed (scripts/setup.sh installs it)";
        std::filesystem::create_directories(site.Path() + "/gallery/img");
        // One picture is named relative to the page and the other from the site root, with a tab
        // rather than a space before src. Both kinds of reference and both separators have to
        // resolve.
        WriteBytes(site / "gallery/index.html",
                   "<html><body><img src=\"img/A.jpg\">\n"
                   "<img\tsrc=\"/gallery/img/b.png\"></body></html>");
        WriteBytes(site / "gallery/img/A.jpg", kPictureA);
        WriteBytes(site / "gallery/img/b.png", kPictureB);
        nginx = std::make_unique<TTestTlsNginx>(site.Path());
    }

    TCliResult Collect(const std::string& url, const std::string& trustedCa)
    {
        // SSL_CERT_FILE is set only for the span of this one run, so each case chooses which CA
        // the child trusts.
        TScopedEnv trust("SSL_CERT_FILE", trustedCa);
        return RunCli({url, out.Path()}, out.Path());
    }

    TTempFolder site;
    TTempFolder out;
    std::unique_ptr<TTestTlsNginx> nginx;
};

TEST_F(ImgarnerCliHttps, CollectsAnHttpsPageReachedThroughRedirects)
{
    // The https address that the redirect chain from the plain server must end at.
    const std::string page = nginx->Url("/gallery/index.html");
    TTestHttpServer start(std::map<std::string, TScriptedResponse>{
        {"/old", TScriptedResponse::Redirect("/moved")},
        {"/moved", TScriptedResponse::Redirect(page)}});
    // The same page is collected twice: straight at its https address, then from a plain HTTP
    // server that redirects twice, the second time to that https address. Removing both pictures
    // first makes each pass write them anew. piclist.txt is left in place and must come out
    // identical.
    for (const std::string& url : {page, start.Url("/old")}) {
        SCOPED_TRACE(url);
        std::filesystem::remove_all(out.Path() + "/A.jpg");
        std::filesystem::remove_all(out.Path() + "/b.png");

        const TCliResult result = Collect(url, TTestCertificates::Get().caFile);

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(ReadBytes(out / "A.jpg"), kPictureA);
        EXPECT_EQ(ReadBytes(out / "b.png"), kPictureB);
        // Relative references count from the page's final https address.
        EXPECT_EQ(ReadBytes(out / "piclist.txt"),
                  nginx->Url("/gallery/img/A.jpg") + "=" + (out / "A.jpg") + "\r\n" +
                      nginx->Url("/gallery/img/b.png") + "=" + (out / "b.png") + "\r\n");
    }
}

TEST_F(ImgarnerCliHttps, AnUntrustedCertificateOrARedirectLoopReadsNothing)
{
    TTestHttpServer loop(std::map<std::string, TScriptedResponse>{
        {"/a", TScriptedResponse::Redirect("/b")}, {"/b", TScriptedResponse::Redirect("/a")}});
    const struct {
        const char* name;
        std::string url;
        std::string trusted;
        std::string message;
    } cases[] = {
        {"other CA", nginx->Url("/gallery/index.html"), TTestCertificates::Get().otherCaFile,
         "读取链接出错：TLS failure"},
        {"loop", loop.Url("/a"), TTestCertificates::Get().caFile,
         "读取链接出错：Too many redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliResult result = Collect(c.url, c.trusted);

        // Status 3 marks a page that was not read. The empty folder shows that neither pictures
        // nor a list were written, whether the failure was the certificate or the loop.
        EXPECT_EQ(result.status, 3);
        EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
        EXPECT_TRUE(FolderContents(out.Path()).empty());
    }
}

}  // namespace
