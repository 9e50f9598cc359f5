/*
 * Hooks a libcurl transfer-info callback that returns non-zero, which aborts the transfer, once
 * the shared stop flag reads true.
 */
#include "curl_stop.h"

namespace corvatrix {

namespace {

int onProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

void endTransferOnStop(CURL* curl, const std::atomic<bool>* stop)
{
    if (!stop)
        return;
    // libcurl calls no progress function unless NOPROGRESS is cleared.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    // The const_cast is needed because the callback data is a plain void pointer; onProgress only
    // loads the flag.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
}

}  // namespace corvatrix
