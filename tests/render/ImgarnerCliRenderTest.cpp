// The built imgarner-cli with --render: real pages whose pictures only their script shows,
// served from tests/fixtures/pages-script by a local server, and pages that misbehave.
#include "engine/page/PageReferences.h"
#include "engine/page/ResolveUrl.h"
#include "tests/cli/CliProcess.h"
#include "TempFolder.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string ScriptPages()
{
    return IMGARNER_SCRIPT_PAGES;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Searching again from just past the inserted text keeps a replacement that contains `from`
    // from being matched again. For example, Replaced("a:1 a:1", "a:1", "b:22") gives "b:22 b:22".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    // Returns the non-empty lines of `text`, with any trailing carriage return dropped, so files
    // with CRLF and LF line endings compare the same. Blank lines, including a final newline,
    // leave no entry.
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

bool Has(const std::vector<std::string>& lines, const std::string& part)
{
    // True if any line contains `part` anywhere in it, not only if a line equals it.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

std::string ContentType(const std::string& path)
{
    // Only the last extension counts, so "app.min.js" maps through ".js", and a name with no dot
    // gives an empty extension.
    const std::string extension = fs::path(path).extension().string();
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"},
        {".css", "text/css"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".jpg", "image/jpeg"}, {".png", "image/png"}, {".gif", "image/gif"},
        {".webp", "image/webp"}};
    const auto type = types.find(extension);
    // The page's script names some files without an extension (a package's main file).
    return type != types.end() ? type->second : "application/javascript";
}

// Serves one fixture folder by path; the port its pages were recorded on becomes this
// server's in every text it sends.
class TFixtureServer {
public:
    TFixtureServer(std::string folder, std::string recordedPort)
        : folder_(std::move(folder)), recorded_("127.0.0.1:" + std::move(recordedPort)),
          server_([this](const TRecordedRequest& request) { return Serve(request); },
                  KeepAlive())
    {
    }
    // Builds an address on this server's actual port for a path such as "/index.html".
    std::string Url(const std::string& path) const { return server_.Url(path); }
    // A fixture's address as this server serves it.
    std::string Local(const std::string& address) const
    {
        return Replaced(address, recorded_, Host());
    }
    // The fixture file behind one of this server's addresses.
    std::string FileOf(const std::string& address) const
    {
        // Expects `address` to begin with this server's origin. Whatever follows the origin is the
        // path inside the fixture folder.
        return folder_ + address.substr(server_.Origin().size());
    }
    const TTestHttpServer& Server() const { return server_; }

private:
    // Keep-alive is turned on to match the connection header that Serve strips from each response.
    static TTestServerOptions KeepAlive()
    {
        TTestServerOptions options;
        options.keepAlive = true;
        return options;
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
    TScriptedResponse Serve(const TRecordedRequest& request) const
    {
        // The query string is cut off, so "/list.json?page=2" is served from the file "list.json".
        const std::string path = request.target.substr(0, request.target.find('?'));
        const std::string file = folder_ + path;
        // Paths containing ".." and anything that is not a regular file, such as a folder, get a
        // 404. Requests stay inside `folder_`, and a missing fixture shows up as a failed fetch
        // instead of a crash.
        if (path.find("..") != std::string::npos || !fs::is_regular_file(file))
            return TScriptedResponse::NotFound();
        const std::string type = ContentType(file);
        std::string body = ReadBytes(file);
        // Only non-image bodies are rewritten. Image bytes pass through untouched, which keeps
        // them equal to the files that FileOf compares against.
        if (type.rfind("image/", 0) != 0)
            body = Replaced(body, recorded_, Host());
        TScriptedResponse response = TScriptedResponse::Ok(body, type);
        // The "Connection: close" header is removed so the renderer can keep reusing one
        // connection, in line with the keep-alive option.
        response.raw = Replaced(response.raw, "Connection: close\r\n", "");
        return response;
    }

    const std::string folder_;
    const std::string recorded_;
    TTestHttpServer server_;
};

// Sets an environment variable for the children a test starts.
class TScopedEnv {
public:
    // The value is overwritten even if the variable is already set. `name` is kept as a raw
    // pointer, so it must outlive this object, which holds for the string literals used here.
    TScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        setenv(name, value.c_str(), 1);
    }
    // Unsets the variable on scope exit instead of restoring an earlier value, so a variable the
    // test process already had is gone afterwards.
    ~TScopedEnv() { unsetenv(name_); }

private:
    const char* name_;
};

struct TScriptPage {
    std::string folder;
    std::string page;
    std::string port;
};

class ImgarnerCliRenderPages : public testing::TestWithParam<TScriptPage> {};

// Every picture a person sees on the page, as a browser that scrolled it to its end saw it,
// saved with the bytes the server holds.
TEST_P(ImgarnerCliRenderPages, SavesWhatTheBrowserShows)
{
    // Each fixture folder holds the page, the files it loads, and "expected-pictures.txt", whose
    // addresses use the port given in `port`.
    const TScriptPage& fixture = GetParam();
    const std::string folder = ScriptPages() + "/" + fixture.folder;
    TFixtureServer server(folder, fixture.port);
    TTempFolder temp;

    // Only the render run is timed. The figure is printed for information and is never asserted
    // on.
    const auto start = std::chrono::steady_clock::now();
    const TCliResult result =
        RunCli({"--render", server.Url("/" + fixture.page), "-o", "out"}, temp.Path());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> saved;
    // Each piclist line is "address=saved file". The split is at the last '=' because an address
    // may carry '=' in its query, while the saved path here does not.
    for (const std::string& entry : Lines(ReadBytes(temp / "out/piclist.txt"))) {
        const size_t mark = entry.rfind('=');
        saved[entry.substr(0, mark)] = entry.substr(mark + 1);
    }
    const std::vector<std::string> expected =
        Lines(ReadBytes(folder + "/expected-pictures.txt"));
    // An empty expectation list would make the loop below pass vacuously, so the test stops here
    // instead.
    ASSERT_FALSE(expected.empty());
    // A thumbnail wrapped in a link to a picture is saved as that picture.
    std::map<std::string, std::string> linkedOf;
    const std::string pageUrl = server.Url("/" + fixture.page);
    // References come from the page's static markup. Both sides are resolved against the served
    // page URL, so the keys match the addresses piclist records on this server's port.
    for (const TPageReference& reference :
         FindPageReferences(ReadBytes(folder + "/" + fixture.page)).references) {
        std::string thumbnail;
        std::string linked;
        if (!reference.linkedPicture.empty()
            && ResolveHttpUrl(pageUrl, reference.value, thumbnail)
            && ResolveHttpUrl(pageUrl, reference.linkedPicture, linked))
            linkedOf.emplace(thumbnail, linked);
    }
    int found = 0;
    for (const std::string& recorded : expected) {
        // The recorded address is translated to this server's port before lookup, because piclist
        // holds addresses as actually fetched.
        const std::string address = server.Local(recorded);
        const auto entry = saved.find(address);
        if (entry == saved.end()) {
            ADD_FAILURE() << "not collected: " << address;
            continue;
        }
        const auto linked = linkedOf.find(address);
        // If the thumbnail is wrapped in a link, the saved bytes must equal the linked picture's
        // file. Otherwise they must equal the file at the address itself.
        const std::string largest = linked == linkedOf.end() ? address : linked->second;
        EXPECT_EQ(ReadBytes(entry->second), ReadBytes(server.FileOf(largest))) << address;
        ++found;
    }
    std::cout << fixture.folder << ": " << found << " of " << expected.size()
              << " expected pictures, " << saved.size() << " collected, " << seconds
              << " s\n";
    // Checks that the render step reported finishing its script run, so a silent fallback to plain
    // markup does not pass.
    EXPECT_TRUE(Has(LogTexts(result.out), "网页脚本运行完毕")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    ScriptPages, ImgarnerCliRenderPages,
    testing::Values(TScriptPage{"01-infinite-scroll-masonry",
                                "sandbox/masonry-images/index.html", "18301"},
                    TScriptPage{"04-vue-products", "index.html", "18304"},
                    TScriptPage{"08-glightbox-gallery", "index.html", "18308"}),
    [](const testing::TestParamInfo<TScriptPage>& info) {
        // The test name uses the folder's two-digit prefix, for example
        // "01-infinite-scroll-masonry" becomes "Page01".
        return "Page" + info.param.folder.substr(0, 2);
    });

// A page that reaches for a local file, opens a window, starts a download and asks
// questions: nothing of it leaves the renderer or lands on disk, and the page goes on.
TEST(ImgarnerCliRender, PageScriptReachesNothingBeyondItsPictures)
{
    // Each line of the script tries a different way out of the renderer: a file: URL as image and
    // fetch, a popup, a forced download, blocking dialogs and a permission prompt. The final b.gif
    // is added only after all of them, which proves the script kept running past them.
    const std::string page = R"(<!DOCTYPE html><html><body><img src="a.gif"><script>
      var local = new Image(); local.src = 'file:///etc/passwd'; document.body.appendChild(local);
      fetch('file:///etc/passwd').catch(function () {});
      window.open('/popup.html');
      var link = document.createElement('a');
      link.href = '/download.bin'; link.download = 'download.bin';
      document.body.appendChild(link); link.click();
      alert('hello'); confirm('sure?'); prompt('name?');
      if (window.Notification) Notification.requestPermission();
      var late = new Image(); late.src = 'b.gif'; document.body.appendChild(late);
    </script></body></html>)";
    // Every escape the script attempts has a real target here, so a missing request or file shows
    // that the renderer blocked it, not that the server failed.
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok(page)},
        {"/a.gif", TScriptedResponse::Ok(PictureBytes("a"), "image/gif")},
        {"/b.gif", TScriptedResponse::Ok(PictureBytes("b"), "image/gif")},
        {"/popup.html", TScriptedResponse::Ok("<img src=\"popup.gif\">")},
        {"/download.bin",
         TScriptedResponse::Status(200, "OK", "secret",
                                   "Content-Type: application/octet-stream\r\n"
                                   "Content-Disposition: attachment; filename=download.bin\r\n")},
    });
    TTempFolder temp;
    fs::create_directory(temp / "home");
    // HOME points into the temp folder so that any profile, cache or download the renderer writes
    // falls inside the tree checked below.
    const TScopedEnv home("HOME", temp / "home");

    const TCliResult result = RunCli({"--render", server.Url("/page.html"), "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(ReadBytes(temp / "out/a.gif"), PictureBytes("a"));
    EXPECT_EQ(ReadBytes(temp / "out/b.gif"), PictureBytes("b"));
    // No request for the popup means window.open never loaded it.
    EXPECT_EQ(server.CountRequests("/popup.html"), 0);
    // The exact tree proves that home stayed empty: no downloaded "download.bin", profile or
    // leftover file appears, and out holds only the two pictures and the list.
    EXPECT_EQ(temp.Tree(),
              (std::vector<std::string>{"home", "out", "out/a.gif", "out/b.gif",
                                        "out/piclist.txt"}));
    // No piclist address is a file: address, so the local-file image was not collected.
    EXPECT_FALSE(Has(Lines(ReadBytes(temp / "out/piclist.txt")), "file:"));
}

// The helper draws offscreen whatever platform the caller's session names: under a display
// platform with no display it would not start at all.
TEST(ImgarnerCliRender, TheHelperShowsNoWindowWhateverThePlatformSays)
{
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok("<img src=\"a.gif\">")},
        {"/a.gif", TScriptedResponse::Ok(PictureBytes("a"), "image/gif")},
    });
    // Each round names a windowing platform and points it at a display that does not exist. A
    // helper that honoured either value would fail to start.
    for (const char* platform : {"xcb", "wayland"}) {
        SCOPED_TRACE(platform);
        TTempFolder temp;
        const TScopedEnv named("QT_QPA_PLATFORM", platform);
        // ":99" is given as the X display value and a made-up name as the Wayland one. The test
        // only needs that no real display is reachable.
        const TScopedEnv display("DISPLAY", ":99");
        const TScopedEnv wayland("WAYLAND_DISPLAY", "imgarner-no-such-display");

        const TCliResult result =
            RunCli({"--render", server.Url("/page.html"), "out"}, temp.Path());

        EXPECT_EQ(result.status, 0) << result.out << result.err;
        // The finished-script log line proves the render itself ran, not just the markup fallback.
        EXPECT_TRUE(Has(LogTexts(result.out), "网页脚本运行完毕")) << result.out;
        EXPECT_EQ(ReadBytes(temp / "out/a.gif"), PictureBytes("a"));
    }
}

// Pictures a script fetched and showed through blob: addresses or a canvas are saved from the
// address they were fetched from; what it fetched that is no picture is left alone.
TEST(ImgarnerCliRender, PicturesFetchedByScriptAreSavedFromTheirAddress)
{
    // The first picture reaches the page only as a blob: URL and the second only as pixels on a
    // canvas. Neither address appears in the DOM as an http URL.
    const std::string page = R"(<!DOCTYPE html><html><body><script>
      fetch('/photo?id=7').then(function (answer) { return answer.blob(); })
        .then(function (blob) {
          var shown = new Image(); shown.src = URL.createObjectURL(blob);
          document.body.appendChild(shown);
        });
      var request = new XMLHttpRequest();
      request.open('GET', '/drawn'); request.responseType = 'blob';
      request.onload = function () {
        var picture = new Image();
        picture.onload = function () {
          var canvas = document.createElement('canvas');
          canvas.getContext('2d').drawImage(picture, 0, 0);
          document.body.appendChild(canvas);
        };
        picture.src = URL.createObjectURL(request.response);
      };
      request.send();
      fetch('/data.json');
    </script></body></html>)";
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok(page)},
        {"/photo?id=7", TScriptedResponse::Ok(PictureBytes("photo"), "image/gif")},
        {"/drawn", TScriptedResponse::Ok(PictureBytes("drawn"), "image/gif")},
        {"/data.json", TScriptedResponse::Ok("{\"photo\": 7}", "application/json")},
    });
    TTempFolder temp;

    const TCliResult result = RunCli({"--render", server.Url("/page.html"), "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::map<std::string, std::string> saved;
    for (const std::string& entry : Lines(ReadBytes(temp / "out/piclist.txt"))) {
        const size_t mark = entry.rfind('=');
        // Unlike the fixture test, the map here holds the saved bytes themselves, so one equality
        // check covers both addresses and contents.
        saved[entry.substr(0, mark)] = ReadBytes(entry.substr(mark + 1));
    }
    // Exactly two entries: the JSON fetch, although it went through the same fetch path, is not
    // collected.
    EXPECT_EQ(saved, (std::map<std::string, std::string>{
                         {server.Url("/photo?id=7"), PictureBytes("photo")},
                         {server.Url("/drawn"), PictureBytes("drawn")}}))
        << result.out;
    // The JSON was fetched exactly once, so its absence from piclist was a decision about its
    // content, not a missed request.
    EXPECT_EQ(server.CountRequests("/data.json"), 1);
}

// What a page's script shows goes through the full-size rules as its markup does.
TEST(ImgarnerCliRender, PicturesAScriptShowsAreSavedInTheirFullSize)
{
    // The script requests only the sized thumbnail "shot-300x200.jpg". The full-size "shot.jpg" is
    // named nowhere in the page.
    const std::string page = R"(<!DOCTYPE html><html><body><script>
      var shown = new Image(); shown.src = '/wp-content/uploads/shot-300x200.jpg';
      document.body.appendChild(shown);
    </script></body></html>)";
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok(page)},
        {"/wp-content/uploads/shot-300x200.jpg",
         TScriptedResponse::Ok(PictureBytes("thumbnail"), "image/gif")},
        {"/wp-content/uploads/shot.jpg",
         TScriptedResponse::Ok(PictureBytes("original"), "image/gif")},
    });
    TTempFolder temp;

    const TCliResult result = RunCli({"--render", server.Url("/page.html"), "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The saved file carries the full-size name and bytes. The single piclist line shows the
    // thumbnail was not saved alongside it.
    EXPECT_EQ(ReadBytes(temp / "out/shot.jpg"), PictureBytes("original"));
    EXPECT_EQ(Lines(ReadBytes(temp / "out/piclist.txt")).size(), 1u) << result.out;
    EXPECT_EQ(server.CountRequests("/wp-content/uploads/shot.jpg"), 1);
}

struct TEndlessCase {
    std::string name;
    std::vector<std::string> bounds;
    std::string logPart;
};

class ImgarnerCliRenderEndless : public testing::TestWithParam<TEndlessCase> {};

// A page that never stops adding pictures: the run ends at its bound with what it found.
TEST_P(ImgarnerCliRenderEndless, StopsAtItsBoundWithWhatItFound)
{
    // Every 40 ms the script appends a 600px-tall block image, so both the time and the scrolled
    // height keep growing without end.
    const std::string page = R"(<!DOCTYPE html><html><body><script>
      var n = 0;
      function more() {
        var picture = new Image(); picture.src = 'p' + (n++) + '.gif';
        picture.style.display = 'block'; picture.style.height = '600px';
        document.body.appendChild(picture);
      }
      setInterval(more, 40);
    </script></body></html>)";
    // Every path other than the page gets a picture built from its request target, so any "pN.gif"
    // the script asks for exists.
    TTestHttpServer server([&](const TRecordedRequest& request) {
        if (request.target == "/page.html")
            return TScriptedResponse::Ok(page);
        return TScriptedResponse::Ok(PictureBytes(request.target), "image/gif");
    });
    TTempFolder temp;
    std::vector<std::string> args = GetParam().bounds;
    // The bound flags come first, followed by the render flag, the URL and the output folder.
    args.insert(args.end(), {"--render", server.Url("/page.html"), "out"});

    const auto start = std::chrono::steady_clock::now();
    const TCliResult result = RunCli(args, temp.Path());
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The 30-second ceiling is far above either bound, so it catches only a run that ignores its
    // bound.
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_TRUE(Has(LogTexts(result.out), GetParam().logPart)) << result.out;
    // The first picture is expected with bytes built from "/p0.gif", the request target the
    // handler saw. This shows the pictures found before the stop were saved.
    EXPECT_EQ(ReadBytes(temp / "out/p0.gif"), PictureBytes("/p0.gif"));
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ImgarnerCliRenderEndless,
    testing::Values(TEndlessCase{"Time", {"--render-time=3"}, "网页脚本运行完毕"},
                    TEndlessCase{"Screens", {"--render-screens=2"}, "滚动 2 屏"}),
    [](const testing::TestParamInfo<TEndlessCase>& info) { return info.param.name; });

struct TBrokenHelper {
    std::string name;
    std::string script;
    std::string logPart;
};

class ImgarnerCliRenderBroken : public testing::TestWithParam<TBrokenHelper> {};

// A renderer that crashes or hangs: the run says so and goes on with the markup's pictures,
// and the folder it was given for the engine's files is gone with it.
TEST_P(ImgarnerCliRenderBroken, GoesOnWithTheMarkup)
{
    TTestHttpServer server({
        {"/page.html", TScriptedResponse::Ok("<img src=\"a.gif\">")},
        {"/a.gif", TScriptedResponse::Ok(PictureBytes("a"), "image/gif")},
    });
    TTempFolder temp;
    // This shell prelude runs before each case's script. For a "--home=DIR" argument it creates
    // DIR/left and writes DIR into temp/home, so the test learns which engine folder the helper
    // was handed and that it held a file.
    const std::string noteHome = "for a in \"$@\"; do case \"$a\" in --home=*) "
                                 "touch \"${a#--home=}/left\" && echo \"${a#--home=}\" > home;; "
                                 "esac; done\n";
    WriteBytes(temp / "helper", "#!/bin/sh\n" + noteHome + GetParam().script + "\n");
    // 0755 makes the script executable, so the CLI can start it in place of the real helper.
    chmod((temp / "helper").c_str(), 0755);
    const TScopedEnv helper("IMGARNER_TEST_RENDER_HELPER", temp / "helper");

    const auto start = std::chrono::steady_clock::now();
    // A one-second render time keeps the hanging case short, since the CLI must kill it at that
    // limit.
    const TCliResult result =
        RunCli({"--render", "--render-time=1", server.Url("/page.html"), "out"}, temp.Path());

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(ReadBytes(temp / "out/a.gif"), PictureBytes("a"));
    const std::vector<std::string> log = LogTexts(result.out);
    EXPECT_TRUE(Has(log, "运行网页脚本出错：imgarner-render " + GetParam().logPart +
                             "，改为读取网页源码"))
        << result.out;
    // Exactly one folder must have been handed over. After the run it must be gone, even though
    // the helper left a file in it and then crashed, hung or failed.
    const std::vector<std::string> home = Lines(ReadBytes(temp / "home"));
    ASSERT_EQ(home.size(), 1u);
    EXPECT_FALSE(fs::exists(home[0])) << home[0];
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, ImgarnerCliRenderBroken,
    testing::Values(
        TBrokenHelper{"Crashes", "kill -SEGV $$", "killed by signal 11 (Segmentation fault)"},
        TBrokenHelper{"Hangs", "exec sleep 600", "over its time limit, killed"},
        TBrokenHelper{"SaysNothing", "echo 'imgarner-render: the page could not be loaded' >&2; "
                                     "exit 1",
                      "exit status 1: the page could not be loaded"},
        // A terminal obeys ESC and DEL: neither reaches the log.
        TBrokenHelper{"SaysControls",
                      "printf 'imgarner-render: bad\\033[2J\\177page\\n' >&2; exit 1",
                      "exit status 1: bad [2J page"},
        TBrokenHelper{"CutShort", "printf 'imgarner-render 1\\ndom 10\\n<html>'",
                      "gave no whole answer (the markup is 6 bytes, not the 10 it announced)"}),
    [](const testing::TestParamInfo<TBrokenHelper>& info) { return info.param.name; });

}  // namespace
