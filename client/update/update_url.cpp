// URL rules of the hot update (see update_url.h).
#include "client/update/update_url.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include <fmt/core.h>

#include "client/update/version_setting.h"
#include "engine/platform/config_store.h"

namespace game::update_url {

namespace {

// Decides which addresses the update may contact and sends its requests. SendChecked passes the
// first URL and each redirect target through IsAllowed, which relies on Host to cut the host name
// out; Resolve turns a Location header into the next URL. AddStamp and SetDownloadLowSpeed prepare
// a request before it is sent.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) { c = static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
  return out;
}

// "scheme://authority" of url; empty when it has no "://".
std::string_view Origin(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) { return {}; }
  // With no path, query or fragment the search gives npos, and substr then keeps the whole URL.
  const size_t end = url.find_first_of("/?#", sep + 3);
  return url.substr(0, end);
}

std::string Host(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) { return {}; }
  std::string_view authority = Origin(url).substr(sep + 3);
  // User info ends at the last '@', so an authority of "localhost@other" has the host "other" and
  // does not pass as loopback.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // An IPv6 host contains colons, so it is taken from between its brackets: "[::1]:8080" gives
  // "::1". A missing bracket gives an empty host.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string() : Lower(authority.substr(1, close - 1));
  }
  return Lower(authority.substr(0, authority.find(':')));
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "::1") { return true; }
  // 127.0.0.0/8, written as four decimal numbers.
  if (!host.starts_with("127.")) { return false; }
  // The prefix alone would also accept a name such as "127.a.b.c"; a letter ends the test here.
  int dots = 0;
  for (const char c : host) {
    if (c == '.') {
      ++dots;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return dots == 3;
}

}  // namespace

bool IsLoopback(std::string_view url) { return IsLoopbackHost(Host(url)); }

bool IsHttps(std::string_view url) { return Lower(url.substr(0, 8)) == "https://"; }

bool IsAllowed(std::string_view url, std::string* why) {
  const auto fail = [why](std::string text) {
    if (why != nullptr) { *why = std::move(text); }
    return false;
  };
  if (IsHttps(url)) {
    if (Host(url).empty()) { return fail("the URL " + std::string(url) + " names no host"); }
    return true;
  }
  if (Lower(url.substr(0, 7)) != "http://") {
    return fail("the URL " + std::string(url) + " is not an https:// address");
  }
  if (!IsLoopbackHost(Host(url))) {
    return fail("the URL " + std::string(url) +
                " is plain http to a host that is not loopback; the update needs https");
  }
  return true;
}

std::string AddStamp(std::string_view url) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The remainder is 0 to 999, padded to three digits below, so the stamp has 17 digits with a
  // four-digit year.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::string stamp =
      fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{:03}", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
  // A fragment is not sent to the server, so it is dropped and the stamp lands in the query.
  const std::string_view before_fragment = url.substr(0, url.find('#'));
  return std::string(before_fragment) + (before_fragment.find('?') == std::string_view::npos ? "?" : "&") +
         stamp;
}

std::string Resolve(std::string_view base, std::string_view location) {
  if (location.find("://") != std::string_view::npos) { return std::string(location); }
  if (location.starts_with("//")) {
    // The cut ends just after the colon, leaving "https:" in front of the "//".
    return std::string(base.substr(0, base.find("://") + 1)) + std::string(location);
  }
  const std::string_view origin = Origin(base);
  if (location.starts_with("/")) { return std::string(origin) + std::string(location); }
  std::string_view path = base.substr(origin.size());
  // Cut the query off before looking for the last slash, since a query may hold slashes. A base
  // path "/a/b?x=/y" with location "c" gives "/a/c".
  path = path.substr(0, path.find_first_of("?#"));
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
  return std::string(origin) + dir + std::string(location);
}

eng::HttpResponse SendChecked(eng::HttpRequest request, const eng::HttpBlockingOptions& options) {
  constexpr int kMaxRedirects = 5;
  // Automatic redirects are turned off so that the loop below sees each target before it is
  // contacted.
  request.max_redirects = 0;
  if (request.ca_file.empty()) { request.ca_file = VersionSetting::ca_file(); }
  request.connect_timeout_seconds = VersionSetting::connect_timeout_seconds();
  const auto refused = [&request](const std::string& why) {
    eng::HttpResponse response;
    response.error = request.method + " " + request.url + ": refused: " + why;
    return response;
  };
  for (int hop = 0;; ++hop) {
    std::string why;
    if (!IsAllowed(request.url, &why)) { return refused(why); }
    eng::HttpResponse response = eng::HttpClient::SendBlocking(request, options);
    // A 3xx answer without a Location header cannot be followed and goes back to the caller as it
    // is.
    const bool redirect = response.ok() && response.status >= 300 && response.status < 400 &&
                          !response.Header("Location").empty();
    if (!redirect) { return response; }
    // Hops count from 0, so the redirects of hops 0 to 4 are followed and one at hop 5 is refused:
    // six requests at most.
    if (hop >= kMaxRedirects) { return refused("more than 5 redirects"); }
    const std::string next = Resolve(request.url, response.Header("Location"));
    // IsAllowed would accept plain http to a loopback host, so the step down from https needs its
    // own test.
    if (IsHttps(request.url) && !IsHttps(next)) { return refused("a redirect from https to " + next); }
    request.url = next;
  }
}

void SetDownloadLowSpeed(eng::HttpRequest& request) {
  const eng::ConfigStore& store = eng::ConfigStore::Process();
  request.timeout_seconds = 0;
  // A configured 0 or negative floor becomes 1 byte per second, so settings cannot switch the
  // floor off; a non-positive time likewise falls back to the default.
  request.low_speed_bytes_per_second = std::max<int64_t>(
      1, store.GetInt("download.low_speed_bytes_per_second", eng::kDownloadLowSpeedBytesPerSecond));
  const double seconds = store.GetDouble("download.low_speed_seconds", eng::kDownloadLowSpeedSeconds);
  request.stall_timeout_seconds = seconds > 0 ? seconds : eng::kDownloadLowSpeedSeconds;
}

}  // namespace game::update_url
