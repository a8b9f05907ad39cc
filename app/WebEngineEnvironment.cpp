#include "app/WebEngineEnvironment.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

// The banner draws in software, and the program talks to nobody but the maker site.
const std::vector<std::string> kQuietFlags = {
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-domain-reliability",
    "--no-pings",
};

// Chromium refuses to start as root with its sandbox on.
constexpr const char* kNoSandboxFlag = "--no-sandbox";

bool HasFlag(const std::string& flags, const std::string& flag)
{
    std::istringstream words(flags);
    std::string word;
    while (words >> word)
        if (word == flag)
            return true;
    return false;
}

void AddFlag(std::string& flags, const std::string& flag)
{
    if (HasFlag(flags, flag))
        return;
    if (!flags.empty())
        flags += ' ';
    flags += flag;
}

}  // namespace

std::string WebEngineFlags(const std::string& existing, bool runningAsRoot)
{
    std::string flags = existing;
    for (const std::string& flag : kQuietFlags)
        AddFlag(flags, flag);
    if (runningAsRoot)
        AddFlag(flags, kNoSandboxFlag);
    return flags;
}

void PrepareWebEngineEnvironment()
{
    const std::string existing = qEnvironmentVariable(kFlagsVariable).toStdString();
    qputenv(kFlagsVariable, QByteArray::fromStdString(WebEngineFlags(existing, geteuid() == 0)));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
