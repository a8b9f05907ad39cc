// `cmake --install` into a temporary prefix and `cpack -G DEB`, checked with the tools a
// distribution checks them with: the validators, dpkg-deb and lintian.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace {

// Build settings shape every expectation below: the app id in file names, and whether the window
// program and the render helper were built.
const std::string kAppId = IMGARNER_APP_ID;
const bool kWithApp = IMGARNER_WITH_APP != 0;
const bool kWithRender = IMGARNER_WITH_RENDER != 0;
// Square sizes of the hicolor PNG icons, shared by the install check and by the package's expected
// file list.
const std::vector<int> kIconSizes{16, 24, 32, 48, 64, 128, 256};

struct TCommandResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs the line through the shell with standard error merged into standard output and reads to end
// of file before pclose reaps the child. status stays -1 when popen fails or the child did not
// exit normally, for example when a signal ended it.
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

// Single quotes keep a path with spaces as one shell word.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Width and height from a PNG's IHDR chunk; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::string& bytes)
{
    // A PNG starts with an 8-byte signature, then the first chunk's 4-byte length and its type at
    // offset 12; IHDR's width sits at 16 and height at 20, so 24 bytes are the least needed.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Reads four bytes as a big-endian number: 00 00 01 00 gives 256.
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

    // The installed program runs from the prefix and reports the version the build was given.
    const TCommandResult version = Command(Quoted(prefix / "bin/imgarner-cli") + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("imgarner-cli ") + IMGARNER_VERSION + "\n");
    // The CLI's manual is always installed, the window's only with the app. The braces matter:
    // Command appends 2>&1, which then applies to the whole group, so man's warnings are captured
    // while the rendered page goes to /dev/null; without them 2>&1 would follow >/dev/null and
    // lose the warnings.
    for (const std::string program : {"imgarner-cli", "imgarner"}) {
        const std::string page = prefix / ("share/man/man1/" + program + ".1.gz");
        EXPECT_EQ(std::filesystem::exists(page), program == "imgarner-cli" || kWithApp) << page;
        if (!std::filesystem::exists(page))
            continue;
        const TCommandResult manual =
            Command("{ man --warnings -l " + Quoted(page) + " >/dev/null; }");
        EXPECT_EQ(manual.status, 0);
        EXPECT_EQ(manual.output, "") << page;
    }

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
        // Without the app no icon exists, and {0, 0} is what PngSize gives for any bytes that are
        // not a PNG.
        const std::pair<int, int> expected = kWithApp ? std::pair{size, size} : std::pair{0, 0};
        EXPECT_EQ(PngSize(ReadBytes(png)), expected) << png;
    }
    EXPECT_EQ(std::filesystem::exists(prefix / "share/applications"), kWithApp);

    // The render helper sits in libexec, where the installed command line finds it: --render
    // is taken (a page that cannot be read, 3), not refused for want of the helper (2).
    EXPECT_EQ(std::filesystem::exists(prefix / "libexec/imgarner/imgarner-render"), kWithRender);
    const TCommandResult render = Command(Quoted(prefix / "bin/imgarner-cli") +
                                          " -q --render http://127.0.0.1:9/ " +
                                          Quoted(prefix / "out"));
    EXPECT_EQ(render.status, kWithRender ? 3 : 2) << render.output;
}

// What one package must hold, beside its copyright and changelog.
struct TPackage {
    // withQt: whether the package's Depends line must name a libqt6 library.
    std::string name;
    std::vector<std::string> files;
    bool withQt = false;
};

// The CLI package is always expected; the window package only with the app, and it gains the
// render helper when that is built and one PNG per icon size.
std::vector<TPackage> ExpectedPackages()
{
    std::vector<TPackage> packages{
        {"imgarner-cli", {"usr/bin/imgarner-cli", "usr/share/man/man1/imgarner-cli.1.gz"}, false}};
    if (!kWithApp)
        return packages;
    TPackage window{"imgarner",
                    {"usr/bin/imgarner", "usr/share/man/man1/imgarner.1.gz",
                     "usr/share/applications/" + kAppId + ".desktop",
                     "usr/share/metainfo/" + kAppId + ".metainfo.xml",
                     "usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg"},
                    true};
    if (kWithRender)
        window.files.push_back("usr/libexec/imgarner/imgarner-render");
    for (const int size : kIconSizes)
        window.files.push_back("usr/share/icons/hicolor/" + std::to_string(size) + "x" +
                               std::to_string(size) + "/apps/" + kAppId + ".png");
    packages.push_back(window);
    return packages;
}

// Debian's rule for compressed documentation: gzip at its highest level, without the
// original name or a time stamp in the header, so that rebuilding gives the same bytes.
void ExpectDebianGzip(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 10u) << path;
    // Gzip magic 1f 8b and compression method 8, deflate.
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << path;
    // Bit 3 of the flag byte marks a stored original file name.
    EXPECT_EQ(bytes[3] & 0x08, 0) << path << ": keeps the file's name";
    // Bytes 4 to 7 hold the modification time; all zero means none is recorded.
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << path << ": keeps a time stamp";
    // The extra-flags byte is 2 when the highest compression level was used.
    EXPECT_EQ(bytes[8], 2) << path << ": not compressed at the highest level";
}

// `dpkg-deb -c` lines whose owner or mode is not what Debian installs: root's 0755 folders
// and programs (bin and libexec), 0644 files.
std::vector<std::string> WrongModes(const std::string& listing)
{
    std::vector<std::string> wrong;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string mode, owner;
        // In a dpkg-deb -c line the first word is the mode and the second is owner/group.
        words >> mode >> owner;
        // The path is taken as the last space-separated word of the line.
        const std::string path = line.substr(line.rfind(' ') + 1);
        // Only regular files under usr/bin or usr/libexec count as programs; folders there are
        // checked as folders.
        const bool program = (path.rfind("./usr/bin/", 0) == 0 ||
                              path.rfind("./usr/libexec/", 0) == 0) && mode[0] == '-';
        const std::string expected =
            mode[0] == 'd' ? "drwxr-xr-x" : (program ? "-rwxr-xr-x" : "-rw-r--r--");
        if (mode != expected || owner != "root/root")
            wrong.push_back(line);
    }
    return wrong;
}

TEST(Install, BuildsOneDebianPackagePerProgramThatLintianAccepts)
{
    TTempFolder out;
    // cpack runs in the build folder, where its configuration lies, and -B puts the packages in
    // the temp folder.
    const TCommandResult pack = Command("cd " + Quoted(IMGARNER_BUILD_DIR) + " && " +
                                        Quoted(CPACK_COMMAND) + " -G DEB -B " + Quoted(out.Path()));
    ASSERT_EQ(pack.status, 0) << pack.output;
    std::vector<std::string> built;
    // Only .deb files count; sorting makes the comparison independent of directory order.
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        if (entry.path().extension() == ".deb")
            built.push_back(entry.path().filename());
    std::sort(built.begin(), built.end());

    std::string architecture = Command("dpkg --print-architecture").output;
    // Drops the trailing newline of dpkg's answer so the architecture fits into a file name.
    architecture.erase(architecture.find_last_not_of('\n') + 1);
    const std::vector<TPackage> packages = ExpectedPackages();
    // Debian's file name pattern: name_version_architecture.deb.
    auto fileName = [&architecture](const TPackage& package) {
        return package.name + "_" + IMGARNER_DEB_VERSION + "_" + architecture + ".deb";
    };
    std::vector<std::string> expectedNames;
    for (const TPackage& package : packages)
        expectedNames.push_back(fileName(package));
    std::sort(expectedNames.begin(), expectedNames.end());
    ASSERT_EQ(built, expectedNames) << pack.output;

    std::string debs;
    for (const TPackage& package : packages) {
        // Labels every failure in this iteration with the package it concerns.
        SCOPED_TRACE(package.name);
        const std::string deb = out / fileName(package);
        debs += " " + Quoted(deb);

        const TCommandResult info = Command("dpkg-deb -I " + Quoted(deb));
        ASSERT_EQ(info.status, 0) << info.output;
        // dpkg-deb -I indents control fields by one space; a leading space and a closing newline
        // make each match a whole field line.
        for (const std::string& field :
             {" Package: " + package.name + "\n",
              std::string(" Version: ") + IMGARNER_DEB_VERSION + "\n",
              std::string(" Maintainer: Velmora <velmora@velmora.example>\n"),
              std::string(" Section: web\n")})
            EXPECT_NE(info.output.find(field), std::string::npos) << field << info.output;
        // Only the Depends line is kept, so a library named in another field cannot satisfy the
        // checks below.
        const size_t dependsAt = info.output.find(" Depends: ");
        ASSERT_NE(dependsAt, std::string::npos) << info.output;
        const std::string depends =
            info.output.substr(dependsAt, info.output.find('\n', dependsAt) - dependsAt);
        for (const char* library : {"libc6", "libcurl4", "libpcre2-8-0", "libstdc++6"})
            EXPECT_NE(depends.find(library), std::string::npos) << library << depends;
        EXPECT_EQ(depends.find("libqt6") != std::string::npos, package.withQt) << depends;
        const std::string onCli = std::string("imgarner-cli (= ") + IMGARNER_DEB_VERSION + ")";
        // Only the window package depends on the CLI package, and on exactly this version.
        EXPECT_EQ(depends.find(onCli) != std::string::npos, package.name == "imgarner") << depends;

        const TCommandResult contents = Command("dpkg-deb -c " + Quoted(deb));
        ASSERT_EQ(contents.status, 0) << contents.output;
        EXPECT_EQ(WrongModes(contents.output), std::vector<std::string>{});

        TTempFolder root;
        ASSERT_EQ(Command("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root.Path())).status, 0);
        // Expected files plus the two Debian documentation files; the tree keeps regular files
        // only, since folders are not listed in TPackage.
        std::vector<std::string> files = package.files;
        const std::string doc = "usr/share/doc/" + package.name + "/";
        files.push_back(doc + "copyright");
        files.push_back(doc + "changelog.Debian.gz");
        std::vector<std::string> tree;
        for (const std::string& entry : root.Tree())
            if (!std::filesystem::is_directory(root / entry))
                tree.push_back(entry);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(tree, files);

        EXPECT_EQ(ReadBytes(root / (doc + "copyright"))
                      .rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                             "copyright-format/1.0/\n",
                             0),
                  0u);
        ExpectDebianGzip(root / (doc + "changelog.Debian.gz"));
        const TCommandResult changelog =
            Command("gzip -dc " + Quoted(root / (doc + "changelog.Debian.gz")));
        // The decompressed changelog's first entry names the source imgarner and this version, in
        // either package.
        EXPECT_EQ(changelog.output.rfind(std::string("imgarner (") + IMGARNER_DEB_VERSION + ")", 0),
                  0u)
            << changelog.output;
        const std::string manual = root / ("usr/share/man/man1/" + package.name + ".1.gz");
        ExpectDebianGzip(manual);
        const TCommandResult manualCheck =
            Command("{ man --warnings -l " + Quoted(manual) + " >/dev/null; }");
        EXPECT_EQ(manualCheck.status, 0);
        EXPECT_EQ(manualCheck.output, "");
        if (package.name == "imgarner-cli") {
            // The stripped, hardened program still runs.
            const TCommandResult version = Command(Quoted(root / "usr/bin/imgarner-cli") + " -V");
            EXPECT_EQ(version.status, 0);
            EXPECT_EQ(version.output, std::string("imgarner-cli ") + IMGARNER_VERSION + "\n");
        }
    }

    // apt resolves every dependency against this system's packages without installing.
    const TCommandResult apt = Command("apt-get install --simulate --no-install-recommends" + debs);
    EXPECT_EQ(apt.status, 0) << apt.output;
    // An "Inst" line per package shows the simulation would install it at this version.
    for (const TPackage& package : packages)
        EXPECT_NE(apt.output.find("Inst " + package.name + " (" + IMGARNER_DEB_VERSION + " "),
                  std::string::npos)
            << apt.output;

    // Errors, warnings and the informational tags (hardening among them): none at all.
    const TCommandResult lintian = Command("lintian --display-info" + debs);
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    std::string line;
    std::vector<std::string> tags;
    while (std::getline(lines, line))
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0 || line.rfind("I: ", 0) == 0)
            tags.push_back(line);
    EXPECT_EQ(tags, std::vector<std::string>{}) << lintian.output;
}

}  // namespace
