#include "platform/HttpShare.h"

#include <curl/curl.h>
#include <mutex>

struct THttpShare::TLocks {
    CURLSH* handle = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

namespace {

void Lock(CURL*, curl_lock_data data, curl_lock_access, void* context)
{
    static_cast<std::mutex*>(context)[data].lock();
}

void Unlock(CURL*, curl_lock_data data, void* context)
{
    static_cast<std::mutex*>(context)[data].unlock();
}

}  // namespace

THttpShare::THttpShare() : locks_(std::make_unique<TLocks>())
{
    CURLSH* share = curl_share_init();
    if (!share)
        return;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, locks_->locks);
    // Not the connection cache: connections are shared by running every transfer on one
    // multi handle; shared across threads, a client's cleanup crashed now and then.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    locks_->handle = share;
}

THttpShare::~THttpShare()
{
    if (locks_->handle)
        curl_share_cleanup(locks_->handle);
}

CURLSH* THttpShare::Handle() const
{
    return locks_->handle;
}
