#include "app/WebEngineEnvironment.h"

#include <QCoreApplication>
#include <QLoggingCategory>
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

// Chromium's own log: errors only, unless the user asks for more.
constexpr const char* kErrorsOnlyFlag = "--log-level=3";
constexpr const char* kDebugVariable = "IMGARNER_DEBUG";
// The engine's start-up report (GL type, init parameters) comes as info messages.
constexpr const char* kQuietRules =
    "qt.webenginecontext.debug=false;qt.webenginecontext.info=false";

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

std::string WebEngineFlags(const std::string& existing, bool runningAsRoot, bool debugging)
{
    std::string flags = existing;
    for (const std::string& flag : kQuietFlags)
        AddFlag(flags, flag);
    if (!debugging)
        AddFlag(flags, kErrorsOnlyFlag);
    if (runningAsRoot)
        AddFlag(flags, kNoSandboxFlag);
    return flags;
}

std::string WebEngineLoggingRules(bool debugging)
{
    return debugging ? std::string() : kQuietRules;
}

void PrepareWebEngineEnvironment()
{
    const bool debugging = !qEnvironmentVariableIsEmpty(kDebugVariable);
    const std::string existing = qEnvironmentVariable(kFlagsVariable).toStdString();
    qputenv(kFlagsVariable,
            QByteArray::fromStdString(WebEngineFlags(existing, geteuid() == 0, debugging)));
    // Rules set here give way to the user's QT_LOGGING_RULES.
    const QString rules = QString::fromStdString(WebEngineLoggingRules(debugging));
    if (!rules.isEmpty())
        QLoggingCategory::setFilterRules(rules.split(QLatin1Char(';')).join(QLatin1Char('\n')));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
