// URL rules of the hot update. The update brings scripts and tables the client runs, so every
// address it fetches from (the update root, the index URL, each redirect) must be HTTPS, except
// loopback addresses for tests and local servers; a redirect from HTTPS to HTTP fails.
// Requests go through SendChecked, which follows redirects itself and checks every hop.
#pragma once

#include <string>
#include <string_view>

#include "engine/net/http_client.h"

namespace game::update_url {

// True for https:// URLs and for http:// URLs whose host is 127.x.x.x, ::1 or localhost.
bool IsAllowed(std::string_view url, std::string* why);
// url + ("?" or "&" when it has a query) + a number made of the local date and time down to
// the millisecond, so caches between us and the server hand out the current file.
std::string AddStamp(std::string_view url);
// The redirect target location relative to base (absolute, scheme-relative, rooted or relative).
std::string Resolve(std::string_view base, std::string_view location);
// True when the URL's host is 127.x.x.x, ::1 or localhost.
bool IsLoopback(std::string_view url);
// Case-insensitive "https" scheme.
bool IsHttps(std::string_view url);

// Sends the request on the calling thread, following up to 5 redirects, each checked by
// IsAllowed and never from HTTPS to HTTP. A refused hop gives a response with error set and
// status 0. Settings: the private authority (update.ca_file) and the connect limit.
eng::HttpResponse SendChecked(eng::HttpRequest request, const eng::HttpBlockingOptions& options = {});
// A download into a file gets a low-speed floor instead of an overall limit, so a large file on
// a slow link completes and a dead link fails: under download.low_speed_bytes_per_second (1024)
// for download.low_speed_seconds (30) the transfer fails (and may be resumed).
void SetDownloadLowSpeed(eng::HttpRequest& request);

}  // namespace game::update_url
