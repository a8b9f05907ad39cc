#pragma once

#include "ProxyEnvironment.h"
#include "platform/HttpClient.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Sets an environment variable (or removes it, for nullopt) for one scope.
class TScopedEnv {
public:
    TScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        Apply(value);
    }
    ~TScopedEnv() { Apply(old_); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

    std::string name_;
    std::optional<std::string> old_;
};

// The connect overrides of the TScopedConnectOverrides in force; FastTestSettings puts them
// in the settings of every test engine.
inline std::vector<std::string>& ScopedConnectOverrides()
{
    static std::vector<std::string> entries;
    return entries;
}

// Connect overrides for one scope; every test engine made meanwhile gets them. The machine's
// proxy settings are cleared too: through a proxy a request would not go where they say.
class TScopedConnectOverrides {
public:
    explicit TScopedConnectOverrides(std::vector<std::string> entries)
    {
        ClearProxyEnvironment();
        ScopedConnectOverrides() = std::move(entries);
    }
    ~TScopedConnectOverrides() { ScopedConnectOverrides().clear(); }
    TScopedConnectOverrides(const TScopedConnectOverrides&) = delete;
    TScopedConnectOverrides& operator=(const TScopedConnectOverrides&) = delete;
};

// The failure a GET ended with, if any.
template <class T>
std::optional<THttpError> FailureOf(const TResult<T, THttpError>& got)
{
    if (got)
        return std::nullopt;
    return got.Error();
}

// "ok", or the failure's message, for a comparison to show.
template <class T>
std::string Outcome(const TResult<T, THttpError>& got)
{
    return got ? "ok" : "failed: " + got.Error().message;
}

// The body of a GET, or its failure's message marked as such, for a comparison to show.
inline std::string BodyOf(const TResult<std::string, THttpError>& got)
{
    return got ? got.Value() : "(failed: " + got.Error().message + ")";
}
