/*
 * Turns the helper's argument list into TRenderArgs. Each option is tried through TakeValue, which
 * accepts both --name=value and --name value, and the one argument that is not an option becomes
 * the page address. Any bad value, unknown option or second address returns a reason at once.
 */
#include "render/RenderArgs.h"

#include "platform/WholeNumber.h"

namespace {

// More than a million screens is a typing slip.
constexpr int kMostScreens = 1000000;

// "--name=value" or "--name value"; advances at past a separate value.
bool TakeValue(const std::vector<std::string>& args, size_t& at, const std::string& name,
               std::string& value)
{
    // For {"--time", "30"} at 0, the first branch sets value to "30" and at to 1, so the loop goes
    // on from 2.
    const std::string& arg = args[at];
    if (arg == name && at + 1 < args.size()) {
        value = args[++at];
        return true;
    }
    // Only the exact prefix name= matches, so --timeout=5 is not read as --time; a bare --time as
    // the last argument matches neither form and is later reported as an unknown option.
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

TResult<TRenderArgs> ParseRenderArgs(const std::vector<std::string>& args)
{
    TRenderArgs parsed;
    bool optionsEnded = false;
    for (size_t at = 0; at < args.size(); ++at) {
        std::string value;
        // After "--", every argument is taken as the address, even one that starts with "--".
        if (!optionsEnded && args[at] == "--") {
            optionsEnded = true;
        } else if (optionsEnded) {
            if (!parsed.Url.empty())
                return Failed("one page at a time");
            parsed.Url = args[at];
        } else if (TakeValue(args, at, "--time", value)) {
            int seconds = 0;
            if (!ReadWholeNumber(value, 1, kMostGivenSeconds, seconds))
                return Failed("bad value '" + value + "' for --time");
            // For example, --time=90 gives 90000 ms.
            parsed.TimeLimitMs = seconds * 1000;
        } else if (TakeValue(args, at, "--screens", value)) {
            if (!ReadWholeNumber(value, 1, kMostScreens, parsed.MaxScreens))
                return Failed("bad value '" + value + "' for --screens");
        } else if (TakeValue(args, at, "--user-agent", value)) {
            parsed.UserAgent = value;
        } else if (TakeValue(args, at, "--proxy", value)) {
            parsed.Proxy = value;
        } else if (TakeValue(args, at, "--host-rules", value)) {
            parsed.HostRules = value;
        } else if (TakeValue(args, at, "--cookies", value)) {
            parsed.CookieFile = value;
        } else if (TakeValue(args, at, "--profile", value)) {
            parsed.Profile = value;
        } else if (TakeValue(args, at, "--home", value)) {
            parsed.Home = value;
        } else if (TakeValue(args, at, "--allow-host", value)) {
            parsed.AllowedHosts.push_back(value);
        } else if (args[at].rfind("--", 0) == 0) {
            return Failed("unknown option '" + args[at] + "'");
        } else if (parsed.Url.empty()) {
            parsed.Url = args[at];
        } else {
            return Failed("one page at a time");
        }
    }
    if (parsed.Url.empty())
        return Failed("no page address");
    return parsed;
}

std::string RenderUsage()
{
    return "Usage: imgarner-render [--time=SECONDS] [--screens=N] [--user-agent=TEXT]\n"
           "         [--proxy=URL] [--host-rules=RULES] [--allow-host=HOST]... [--home=DIR]\n"
           "         [--cookies=FILE] [--profile=DIR] URL\n";
}
