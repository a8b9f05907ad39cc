#pragma once

#include <cstdlib>
#include <initializer_list>

// Proxy settings of the machine running the tests must not carry test requests away.
inline void ClearProxyEnvironment()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
}
