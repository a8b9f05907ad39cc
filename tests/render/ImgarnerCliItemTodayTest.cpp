// The built imgarner-cli with --render on the model of today's item page: its own server
// (tests/render/item_today_server.py) at the marketplace's names over TLS with a test
// authority, reached on 127.0.0.1 alone by the engine and the rendered page alike.
#include "tests/cli/CliProcess.h"
#include "HttpTestEnvironment.h"
#include "platform/ChildProcess.h"
#include "TempFolder.h"
#include "TestCertificates.h"
#include "TestHttpServer.h"
#include "TestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kModel = std::string(IMGARNER_TEST_FIXTURES) + "/item-today";
const std::string kServer =
    std::string(IMGARNER_TEST_FIXTURES) + "/../render/item_today_server.py";
const std::string kId = "756390128844";
const std::string kItemUrl = "https://item.taobao.com/item.htm?id=" + kId;
const std::string kTitle = "云南普洱茶熟茶饼357g七子饼勐海古树茶叶礼盒装";
const char* const kHosts[] = {"item.taobao.com", "login.taobao.com", "h5api.m.taobao.com",
                              "g.alicdn.com", "img.alicdn.com"};
// The login's values, which no log line or report may show.
const char* const kSecrets[] = {"2b33aa753e017960b15257c14ac8eda6", "f7dbd2aed9efa"};

std::vector<std::string> Split(const std::string& text, char mark)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, mark);)
        parts.push_back(part);
    return parts;
}

// One request the model answered: its host and the names of the cookies it carried.
struct TModelRequest {
    std::string host;
    std::string target;
    std::string cookies;  // the JSON list as sent
};

// The model's server as a child: started on free ports, stopped by closing its input.
class TModelServer {
public:
    TModelServer()
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("no pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const std::string certs = certs_.Path();
            execlp("python3", "python3", kServer.c_str(), kModel.c_str(),
                   certs.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
        const std::string line = ReadLine();
        const std::vector<std::string> words = Split(line, ' ');
        if (words.size() != 4 || words[0] != "ready")
            throw std::runtime_error("the model's server did not start: " + line);
        httpPort_ = words[1];
        httpsPort_ = words[2];
        caFile_ = words[3];
    }
    ~TModelServer()
    {
        Stop();
        close(output_);
    }

    const std::string& HttpsPort() const { return httpsPort_; }

    // The engine's and the helper's routes: every model host to this server.
    std::string ConnectTo() const
    {
        std::string entries;
        for (const char* host : kHosts)
            entries += std::string(host) + ":443:127.0.0.1:" + httpsPort_ + "," + host +
                       ":80:127.0.0.1:" + httpPort_ + ",";
        return entries;
    }
    const std::string& CaFile() const { return caFile_; }

    // The requests answered so far (each reported within a tenth of a second).
    std::vector<TModelRequest> Requests()
    {
        usleep(200000);
        for (std::string line = ReadAvailableLine(); !line.empty(); line = ReadAvailableLine())
            requests_.push_back(Parsed(line));
        return requests_;
    }

    // Stops the server and gives every request it answered.
    std::vector<TModelRequest> Stop()
    {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
            for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
                requests_.push_back(Parsed(line));
            waitpid(pid_, nullptr, 0);
        }
        return requests_;
    }

private:
    static std::string Field(const std::string& json, const std::string& name)
    {
        const std::string key = "\"" + name + "\": ";
        const size_t at = json.find(key);
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size();
        const char close = json[start] == '[' ? ']' : '"';
        const size_t end = json.find(close, start + 1);
        return json.substr(start, end + 1 - start);
    }
    static TModelRequest Parsed(const std::string& line)
    {
        return {Field(line, "host"), Field(line, "target"), Field(line, "cookies")};
    }
    // A whole line when one is waiting, else nothing: the server's lines come whole.
    std::string ReadAvailableLine()
    {
        pollfd ready{output_, POLLIN, 0};
        return poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0 ? ReadLine() : "";
    }
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (read(output_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    TTempFolder certs_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string httpPort_;
    std::string httpsPort_;
    std::string caFile_;
    std::vector<TModelRequest> requests_;
};

// The originals of one role in the model's truth, each once.
std::set<std::string> Truth(const std::string& role)
{
    std::set<std::string> originals;
    for (const std::string& line : Split(ReadBytes(kModel + "/truth.tsv"), '\n')) {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() > 5 && fields[0] == kId && fields[2] == role)
            originals.insert("https:" + fields[5]);
    }
    return originals;
}

// The list's entries, address to the bytes of the file saved for it.
std::map<std::string, std::string> Saved(const std::string& list)
{
    std::map<std::string, std::string> saved;
    for (std::string entry : Split(ReadBytes(list), '\n')) {
        if (!entry.empty() && entry.back() == '\r')
            entry.pop_back();
        const size_t mark = entry.rfind('=');
        if (mark != std::string::npos)
            saved[entry.substr(0, mark)] = ReadBytes(entry.substr(mark + 1));
    }
    return saved;
}

// What the model serves at an https address of its picture host.
std::string Served(const std::string& address)
{
    return ReadBytes(kModel + "/static/" + address.substr(std::string("https://").size()));
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ImgarnerCliItemToday : public testing::Test {
protected:
    TCliResult Collect(std::vector<std::string> options, const std::string& url,
                       const std::string& moreRoutes = "")
    {
        const TScopedEnv trust("SSL_CERT_FILE", server.CaFile());
        const TScopedEnv routes("IMGARNER_TEST_CONNECT_TO", moreRoutes + server.ConnectTo());
        options.insert(options.end(), {"--report", "report.jsonl", url, "out"});
        return RunCli(options, temp.Path());
    }
    void ExpectNoSecretShown(const TCliResult& result)
    {
        const std::string report = ReadBytes(temp / "report.jsonl");
        for (const char* secret : kSecrets) {
            EXPECT_EQ(result.out.find(secret), std::string::npos) << secret;
            EXPECT_EQ(result.err.find(secret), std::string::npos) << secret;
            EXPECT_EQ(report.find(secret), std::string::npos) << secret;
        }
    }

    TModelServer server;
    TTempFolder temp;
};

// Logged in with a cookie file: every gallery, variant and description picture as its
// original in its folder; the login's cookies go to the marketplace's hosts alone.
TEST_F(ImgarnerCliItemToday, LoggedInSavesEveryPictureAsItsOriginal)
{
    const TCliResult result =
        Collect({"--render", "--load-cookies", kModel + "/cookies.txt"}, kItemUrl);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> log = LogTexts(result.out);
    EXPECT_TRUE(Has(log, "宝贝ID:" + kId + ", 宝贝名称:" + kTitle)) << result.out;
    const std::set<std::string> gallery = Truth("gallery");
    std::set<std::string> variants;
    for (const std::string& variant : Truth("sku"))
        if (gallery.count(variant) == 0)
            variants.insert(variant);
    const struct {
        const char* folder;
        const char* list;
        std::set<std::string> expected;
    } folders[] = {
        {"_宝贝主图", "mainpiclist.txt", gallery},
        {"_规格图片", "skupiclist.txt", variants},
        {"_描述图片", "descpiclist.txt", Truth("desc")},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder);
        const fs::path folder = temp / ("out/Item_" + kId + f.folder);
        const std::map<std::string, std::string> saved = Saved(folder / f.list);
        std::set<std::string> addresses;
        for (const auto& [address, bytes] : saved) {
            addresses.insert(address);
            EXPECT_EQ(bytes, Served(address)) << address;
        }
        EXPECT_EQ(addresses, f.expected);
        // The list and one file a picture, nothing more.
        EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(folder),
                                                    fs::directory_iterator())),
                  f.expected.size() + 1);
    }
    EXPECT_EQ(gallery.size(), 7u);
    EXPECT_EQ(variants.size(), 4u);
    EXPECT_EQ(Truth("desc").size(), 12u);
    EXPECT_TRUE(fs::exists(temp / ("out/Item_" + kId + "_规格图片/" + kId + "_sku_1.png")));
    ExpectNoSecretShown(result);

    bool itemGotLogin = false;
    for (const TModelRequest& request : server.Stop()) {
        SCOPED_TRACE(request.host + " " + request.target);
        const bool marketplace = request.host.find(".taobao.com\"") != std::string::npos;
        const bool login = request.cookies.find("\"cookie2\"") != std::string::npos;
        if (!marketplace) {
            EXPECT_EQ(request.cookies, "[]");
        }
        if (request.host == "\"item.taobao.com\"")
            itemGotLogin = itemGotLogin || login;
        EXPECT_EQ(request.target.find("login.jhtml"), std::string::npos);
    }
    EXPECT_TRUE(itemGotLogin);
}

// Without the login the marketplace sends the visitor to its login page: not read, and
// nothing of that page is saved as the item's.
TEST_F(ImgarnerCliItemToday, NotLoggedInSaysSoAndSavesNothing)
{
    const TCliResult result = Collect({"--render"}, kItemUrl);

    EXPECT_EQ(result.status, 3) << result.out << result.err;
    EXPECT_TRUE(Has(LogTexts(result.out), "需要登录淘宝后才能读取此宝贝页面")) << result.out;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "out"))
        EXPECT_FALSE(entry.is_regular_file() && entry.path().filename() != "piclist.txt")
            << entry.path();
    for (const auto& entry : fs::directory_iterator(temp / "out"))
        EXPECT_NE(entry.path().filename().string().rfind("Item_", 0), 0u) << entry.path();
    // The login page's pictures, which the rendered page showed, are never started.
    for (const std::string& line : LogTexts(result.out))
        EXPECT_EQ(line.find(" 下载中..."), std::string::npos) << line;
}

// Share texts, mobile item pages and short links as pasted: the item page of the same number
// is what is read (here without the login: the marketplace's answer says whose page it was).
TEST_F(ImgarnerCliItemToday, SharedTextsAndMobileAddressesReadThePcItemPage)
{
    TTestHttpServer shortLinks({
        {"/h.AbCd?tk=Xy12", TScriptedResponse::Ok(
                                "<script>var url = 'https://h5.m.taobao.com/awp/core/detail.htm"
                                "?ut_sk=1.x&amp;id=" + kId + "&amp;sourceType=item';</script>")},
        {"/h.Moved", TScriptedResponse::Redirect(kItemUrl)},
    });
    const std::string shortRoute = "m.tb.cn:80:127.0.0.1:" + std::to_string(shortLinks.Port()) +
                                   ",";
    const char* const texts[] = {
        "【淘宝】http://m.tb.cn/h.AbCd?tk=Xy12 CZ0001 「云南普洱茶熟茶饼357g」点击链接直接打开",
        "http://m.tb.cn/h.Moved",
        "看看 https://h5.m.taobao.com/awp/core/detail.htm?id=756390128844&spm=x 「x」",
        "https://h5.m.taobao.com/awp/core/detail.htm?id=756390128844",
        "https://item.taobao.com/item.htm?id=756390128844 「云南普洱茶」",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const size_t before = server.Requests().size();
        const TCliResult result = Collect({}, text, shortRoute);

        EXPECT_EQ(result.status, 3) << result.out << result.err;
        EXPECT_TRUE(Has(LogTexts(result.out), "需要登录淘宝后才能读取此宝贝页面")) << result.out;
        const std::vector<TModelRequest> requests = server.Requests();
        ASSERT_GT(requests.size(), before);
        EXPECT_EQ(requests[before].host, "\"item.taobao.com\"");
        EXPECT_EQ(requests[before].target, "\"/item.htm?id=" + kId + "\"");
    }
}

// A login kept in a profile folder (the window's): once logged in there, later runs need no
// cookie file, and the engine's own requests carry no login.
TEST_F(ImgarnerCliItemToday, LoginKeptInTheProfileServesLaterRuns)
{
    const std::string profile = temp / "profile";
    const TCliResult first = Collect(
        {"--render", "--profile", profile, "--load-cookies", kModel + "/cookies.txt"}, kItemUrl);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    fs::remove_all(temp / "out");

    const TCliResult later = Collect({"--render", "--profile", profile}, kItemUrl);

    EXPECT_EQ(later.status, 0) << later.out << later.err;
    EXPECT_TRUE(Has(LogTexts(later.out), "宝贝ID:" + kId + ", 宝贝名称:" + kTitle)) << later.out;
    EXPECT_EQ(Saved(temp / ("out/Item_" + kId + "_宝贝主图/mainpiclist.txt")).size(), 7u);
    EXPECT_EQ(Saved(temp / ("out/Item_" + kId + "_描述图片/descpiclist.txt")).size(), 12u);
    ExpectNoSecretShown(later);
}

// Logged in but without running its script, the item page is a shell of neither form: it is
// collected as any page, into the folder itself.
TEST_F(ImgarnerCliItemToday, ShellOfNoKnownFormIsCollectedAsAnyPage)
{
    const TCliResult result = Collect({"--load-cookies", kModel + "/cookies.txt"}, kItemUrl);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> log = LogTexts(result.out);
    EXPECT_TRUE(Has(log, "未能识别宝贝页面，按普通网页采集")) << result.out;
    EXPECT_TRUE(fs::exists(temp / "out/piclist.txt"));
    for (const auto& entry : fs::directory_iterator(temp / "out"))
        EXPECT_NE(entry.path().filename().string().rfind("Item_", 0), 0u) << entry.path();
    ExpectNoSecretShown(result);
}

// The render helper beside the command line built for the tests.
std::string RenderHelper()
{
    const fs::path cli = CliPath();
    return (cli.parent_path() / "../../libexec/imgarner/imgarner-render").lexically_normal();
}

// The render helper takes a server's certificate where the engine would: an authority of
// SSL_CERT_FILE, for the host asked for; another authority or another name is refused.
TEST_F(ImgarnerCliItemToday, RenderHelperTrustsWhatTheEngineTrusts)
{
    const std::string loginPage = "https://login.taobao.com/member/login.jhtml";
    const std::string otherName = "https://other.example.test/member/login.jhtml";
    const struct {
        const char* name;
        std::optional<std::string> trusted;
        std::string url;
        bool rendered;
    } cases[] = {
        {"the model's authority", server.CaFile(), loginPage, true},
        {"another authority", TTestCertificates::Get().otherCaFile, loginPage, false},
        {"no bundle", std::nullopt, loginPage, false},
        {"a name the certificate does not hold", server.CaFile(), otherName, false},
    };
    const std::string rules = "--host-rules=MAP login.taobao.com:443 127.0.0.1:" +
                              server.HttpsPort() + ", MAP other.example.test:443 127.0.0.1:" +
                              server.HttpsPort() + ", MAP * ~NOTFOUND, EXCLUDE 127.0.0.1";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TScopedEnv trust("SSL_CERT_FILE", c.trusted);
        TChildLimits limits;
        limits.TimeLimitMs = 60000;
        const TChildResult result =
            RunChild({RenderHelper(), "--time=10", "--screens=1", rules, "--", c.url}, limits);
        EXPECT_EQ(result.Succeeded(), c.rendered) << result.Err;
        EXPECT_EQ(result.Out.find("page " + c.url + "\n") != std::string::npos, c.rendered)
            << result.Out.substr(0, 300);
    }
}

}  // namespace
