#include "platform/HttpShare.h"

#include <curl/curl.h>
#include <mutex>

namespace {

struct TProcessShare {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

void Lock(CURL*, curl_lock_data data, curl_lock_access, void* context)
{
    static_cast<TProcessShare*>(context)->locks[data].lock();
}

void Unlock(CURL*, curl_lock_data data, void* context)
{
    static_cast<TProcessShare*>(context)->locks[data].unlock();
}

TProcessShare* CreateShare()
{
    // Leaked on purpose: handles of running tasks may still use it while the process ends.
    auto* share = new TProcessShare;
    share->handle = curl_share_init();
    if (!share->handle)
        return share;
    curl_share_setopt(share->handle, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(share->handle, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(share->handle, CURLSHOPT_USERDATA, share);
    // Not the connection cache: connections are shared by running every transfer on one
    // multi handle; shared across threads, a client's cleanup crashed now and then.
    curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return share;
}

}  // namespace

CURLSH* ProcessHttpShare()
{
    static TProcessShare* share = CreateShare();
    return share->handle;
}
