/*
 * Bridges the engine and the external render helper. It builds the helper's command line from the
 * settings and finds the helper's executable. It also parses the helper's output into a
 * TRenderedPage: first a fixed header line, then "page", "screens" and "picture" lines, and last a
 * "dom N" line followed by exactly N bytes of markup running to the end.
 */
#include "engine/page/RenderedPage.h"

#include "engine/run/StartAddress.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr const char* kHelperName = "imgarner-render";
constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";
constexpr size_t npos = std::string::npos;
// A markup length of more digits cannot be a size at all.
constexpr size_t kMaxCountDigits = 19;

// A line counts only when it ends in "\n", so an unterminated last header line is never returned.
// On success, at moves just past the newline.
bool TakeLine(const std::string& text, size_t& at, std::string& line)
{
    const size_t end = text.find('\n', at);
    if (end == std::string::npos)
        return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

std::string RunningProgramFolder()
{
    char path[PATH_MAX];
    // readlink does not end the text with a NUL, so the returned length bounds the copy. On
    // failure the folder is empty, and the resulting relative candidates are skipped by the "/"
    // check below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

std::vector<std::string> RenderArguments(const TSettings& settings, const std::string& url)
{
    const TRenderSettings& render = settings.Render;
    std::vector<std::string> args = {
        render.Helper,
        "--time=" + std::to_string(std::max(1, (render.TimeLimitMs + 999) / 1000)),
        "--screens=" + std::to_string(std::max(1, render.MaxScreens)),
    };
    if (!settings.UserAgent.empty())
        args.push_back("--user-agent=" + settings.UserAgent);
    // The client's CONNECT_TO entries ("HOST:PORT:TO-HOST:TO-PORT") as the engine's rules.
    std::string rules;
    for (const std::string& entry : settings.ConnectTo) {
        const size_t first = entry.find(':');
        const size_t second = entry.find(':', first + 1);
        // A rule names one host and port; "any host" and "any port" entries have none.
        if (first == 0 || first == std::string::npos || second == std::string::npos ||
            second == first + 1 || second + 1 >= entry.size() || entry[second + 1] == ':')
            continue;
        std::string target = entry.substr(second + 1);
        if (target.back() == ':')
            target.pop_back();  // the address's own port
        rules += (rules.empty() ? "MAP " : ", MAP ") + entry.substr(0, second) + ' ' + target;
    }
    if (!render.HostRules.empty())
        rules += (rules.empty() ? "" : ", ") + render.HostRules;
    if (!rules.empty())
        args.push_back("--host-rules=" + rules);
    // The page's script gets the login the engine's own requests carry.
    if (!settings.Requests.CookieFile.empty())
        args.push_back("--cookies=" + settings.Requests.CookieFile);
    // Only the marketplace's item pages get the login profile; other pages stay off the record.
    if (!render.Profile.empty() && IsItemPageAddress(url, settings))
        args.push_back("--profile=" + render.Profile);
    for (const std::string& host : render.AllowedHosts)
        args.push_back("--allow-host=" + host);
    // "--" ends the options, so an address starting with "-" is still read as the address.
    args.push_back("--");
    args.push_back(url);
    return args;
}

TResult<TRenderedPage> ParseRenderOutput(const std::string& out)
{
    size_t at = 0;
    std::string line;
    // The header must be the exact first line. Unknown lines after it are ignored, and a repeated
    // "page" or "screens" line overwrites the earlier one.
    if (!TakeLine(out, at, line) || line != "imgarner-render 1")
        return Failed("it does not begin with \"imgarner-render 1\"");
    TRenderedPage page;
    while (TakeLine(out, at, line)) {
        if (StartsWith(line, "page ")) {
            page.PageUrl = line.substr(5);
        } else if (StartsWith(line, "screens ")) {
            // atoi gives 0 for a value that is not a number.
            page.Screens = std::atoi(line.c_str() + 8);
        } else if (StartsWith(line, "picture ")) {
            page.Pictures.push_back(line.substr(8));
        } else if (StartsWith(line, "dom ")) {
            const std::string count = line.substr(4);
            // Nineteen digits always fit in an unsigned long long, so stoull can neither overflow
            // nor throw here.
            if (count.size() > kMaxCountDigits || !IsAsciiDigits(count))
                return Failed("the markup's length \"" + count + "\" is no number");
            const size_t bytes = std::stoull(count);
            // Everything after the dom line, including any trailing newline, must equal the
            // announced count exactly.
            if (out.size() - at != bytes)
                return Failed("the markup is " + std::to_string(out.size() - at) +
                              " bytes, not the " + count + " it announced");
            // The markup is returned with a UTF-8 byte order mark in front of it.
            page.Html = kUtf8Mark + out.substr(at);
            return page;
        }
    }
    // Reached when the output has no "dom" line at all.
    return Failed("it ends before the markup");
}

std::string FindRenderHelper()
{
    const std::string folder = RunningProgramFolder();
    const std::vector<std::string> candidates = {
        folder + kHelperName,
        folder + "../libexec/imgarner/" + kHelperName,
        std::string(IMGARNER_LIBEXEC_DIR) + "/" + kHelperName,
    };
    // The candidates are tried in order: the program's own folder, a libexec folder beside it,
    // then IMGARNER_LIBEXEC_DIR. The first absolute, executable path wins, and the result is empty
    // when none qualifies.
    for (const std::string& candidate : candidates)
        if (!candidate.empty() && candidate[0] == '/' && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}
