#pragma once

// A libcurl transfer that ends soon after a stop flag is set (the window
// waiting for it is closing): libcurl asks its progress function at least
// once a second, also while it waits for a peer that does not answer.

#include <curl/curl.h>

#include <atomic>

namespace corvatrix {

// Without a flag the transfer runs as set up otherwise. The transfer then
// fails with CURLE_ABORTED_BY_CALLBACK.
void endTransferOnStop(CURL* curl, const std::atomic<bool>* stop);

}  // namespace corvatrix
