// `cmake --install` into a temporary prefix and `cpack -G DEB`, checked with the tools a
// distribution checks them with.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace {

const std::string kAppId = IMGARNER_APP_ID;
const bool kWithApp = IMGARNER_WITH_APP != 0;
const std::vector<int> kIconSizes{16, 24, 32, 48, 64, 128, 256};

struct TCommandResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

TCommandResult Command(const std::string& line)
{
    TCommandResult result;
    FILE* pipe = popen((line + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int waitStatus = pclose(pipe);
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return result;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Width and height from a PNG's IHDR chunk; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto number = [&bytes](size_t at) {
        int value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value * 256 + static_cast<unsigned char>(bytes[i]);
        return value;
    };
    return {number(16), number(20)};
}

TEST(Install, PutsEveryFileInItsStandardPlaceAndTheValidatorsAcceptThem)
{
    TTempFolder prefix;
    const TCommandResult install =
        Command(Quoted(CMAKE_COMMAND) + " --install " + Quoted(IMGARNER_BUILD_DIR) + " --prefix " +
                Quoted(prefix.Path()));
    ASSERT_EQ(install.status, 0) << install.output;

    const TCommandResult version = Command(Quoted(prefix / "bin/imgarner-cli") + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("imgarner-cli ") + IMGARNER_VERSION + "\n");
    const TCommandResult manual =
        Command("{ man --warnings -l " + Quoted(prefix / "share/man/man1/imgarner-cli.1") +
                " >/dev/null; }");
    EXPECT_EQ(manual.status, 0);
    EXPECT_EQ(manual.output, "");

    // Without the window, its desktop files are checked where they come from.
    const std::string share = kWithApp ? prefix / "share" : IMGARNER_SOURCE_DIR "/dist";
    const std::string desktop = share + (kWithApp ? "/applications/" : "/") + kAppId + ".desktop";
    const std::string metainfo = share + (kWithApp ? "/metainfo/" : "/") + kAppId + ".metainfo.xml";
    const TCommandResult desktopCheck = Command("desktop-file-validate " + Quoted(desktop));
    EXPECT_EQ(desktopCheck.status, 0) << desktopCheck.output;
    EXPECT_EQ(desktopCheck.output, "");
    const TCommandResult metainfoCheck =
        Command("appstreamcli validate --no-net " + Quoted(metainfo));
    EXPECT_EQ(metainfoCheck.status, 0) << metainfoCheck.output;

    const std::string icons = prefix / "share/icons/hicolor/";
    EXPECT_EQ(std::filesystem::exists(prefix / "bin/imgarner"), kWithApp);
    EXPECT_EQ(std::filesystem::exists(icons + "scalable/apps/" + kAppId + ".svg"), kWithApp);
    for (const int size : kIconSizes) {
        const std::string png =
            icons + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kAppId + ".png";
        const std::pair<int, int> expected = kWithApp ? std::pair{size, size} : std::pair{0, 0};
        EXPECT_EQ(PngSize(ReadBytes(png)), expected) << png;
    }
    EXPECT_EQ(std::filesystem::exists(prefix / "share/applications"), kWithApp);
}

TEST(Install, BuildsADebianPackageWithItsLibrariesAsDependencies)
{
    TTempFolder out;
    const TCommandResult pack = Command("cd " + Quoted(IMGARNER_BUILD_DIR) + " && " +
                                        Quoted(CPACK_COMMAND) + " -G DEB -B " + Quoted(out.Path()));
    ASSERT_EQ(pack.status, 0) << pack.output;
    std::string deb;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        if (entry.path().extension() == ".deb")
            deb = entry.path();
    ASSERT_NE(deb, "") << pack.output;
    EXPECT_EQ(std::filesystem::path(deb).filename().string().rfind("imgarner_", 0), 0u) << deb;

    const TCommandResult info = Command("dpkg-deb -I " + Quoted(deb));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find(" Package: imgarner\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(std::string(" Version: ") + IMGARNER_VERSION), std::string::npos);
    for (const char* library : {"libc6", "libcurl4", "libpcre2-8-0", "libstdc++6"})
        EXPECT_NE(info.output.find(library), std::string::npos) << library << info.output;
    EXPECT_EQ(info.output.find("libqt6") != std::string::npos, kWithApp) << info.output;

    const TCommandResult contents = Command("dpkg-deb -c " + Quoted(deb));
    ASSERT_EQ(contents.status, 0) << contents.output;
    std::vector<std::string> expected{"./usr/bin/imgarner-cli",
                                      "./usr/share/man/man1/imgarner-cli.1"};
    if (kWithApp) {
        expected.push_back("./usr/bin/imgarner");
        expected.push_back("./usr/share/applications/" + kAppId + ".desktop");
        expected.push_back("./usr/share/metainfo/" + kAppId + ".metainfo.xml");
        expected.push_back("./usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg");
        for (const int size : kIconSizes)
            expected.push_back("./usr/share/icons/hicolor/" + std::to_string(size) + "x" +
                               std::to_string(size) + "/apps/" + kAppId + ".png");
    }
    for (const std::string& path : expected)
        EXPECT_NE(contents.output.find(" " + path + "\n"), std::string::npos) << path;

    // The packaged program runs from the package's own files.
    TTempFolder unpacked;
    ASSERT_EQ(Command("dpkg-deb -x " + Quoted(deb) + " " + Quoted(unpacked.Path())).status, 0);
    const TCommandResult version = Command(Quoted(unpacked / "usr/bin/imgarner-cli") + " -V");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("imgarner-cli ") + IMGARNER_VERSION + "\n");
}

}  // namespace
