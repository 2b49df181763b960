// The HTTP client over libcurl: one easy handle per transfer, driven either on the calling
// thread (SendBlocking) or by a transfer set on the client's single worker thread. The worker
// never runs caller code; it hands finished responses to Pump through a locked list.
#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/engine_driver.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"

namespace eng {

// Runs HTTP transfers through libcurl, blocking or in the background. Send files a Shared cell
// under a new id and queues it; the worker builds an EasyTransfer for it, drives it through the
// multi handle and puts the response in finished_, from which Pump calls the callback.
// SendBlocking runs the same EasyTransfer on the caller's thread, with no queue or worker. The
// mutex guards the queue, the pending map and the finished list, while progress and cancel flags
// cross threads as atomics. An EasyTransfer needs Prepare first, then the transfer, then one
// Finish.
struct HttpClient::Shared {
  HttpTransferId id = 0;
  HttpRequest request;
  std::atomic<int64_t> received{0};
  // Stays -1 until the first body bytes arrive with a known content length.
  std::atomic<int64_t> expected{-1};
  std::atomic<int64_t> sent{0};
  std::atomic<int64_t> send_total{0};
  std::atomic<bool> done{false};
  std::atomic<bool> cancel{false};

  // Each counter is loaded on its own, so the values may come from slightly different moments of a
  // running transfer.
  HttpProgress Snapshot() const {
    return {received.load(), expected.load(), sent.load(), send_total.load(), done.load()};
  }
};

namespace {

// curl_global_init must run once before other handles are made; call_once also covers a blocking
// send and the worker's start racing each other.
void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) { return false; }
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) { return false; }
  }
  return true;
}

// RFC 9110 token characters: methods and header names.
bool IsToken(std::string_view s) {
  if (s.empty()) { return false; }
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The range test runs first and rejects the zero byte, which strchr would otherwise match as
    // the terminator of its list. Going through unsigned char makes bytes above 127 fail the upper
    // bound instead of turning negative.
    return u > 32 && u < 127 && std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
  });
}

// The explicit length 3 keeps the zero byte in the search set. A zero byte counts as a break here
// because curl takes these texts as C strings and would cut them there.
bool HasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

// The URL as error texts show it: user name and password are left out.
std::string ShownUrl(const std::string& url) {
  CURLU* u = curl_url();
  std::string shown = url;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* user = nullptr;
    char* password = nullptr;
    // User and password are fetched just to learn whether they are present. With neither, the text
    // stays exactly as the caller wrote it rather than as curl would rebuild it.
    const bool has_user = curl_url_get(u, CURLUPART_USER, &user, 0) == CURLUE_OK;
    const bool has_password = curl_url_get(u, CURLUPART_PASSWORD, &password, 0) == CURLUE_OK;
    curl_free(user);
    curl_free(password);
    if (has_user || has_password) {
      // Setting a part to null removes it from the parsed URL, which is then put together again
      // without it.
      curl_url_set(u, CURLUPART_USER, nullptr, 0);
      curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
      char* out = nullptr;
      if (curl_url_get(u, CURLUPART_URL, &out, 0) == CURLUE_OK) { shown = out; }
      curl_free(out);
    }
  } else if (url.find('@') != std::string::npos) {
    shown = "(unreadable URL)";  // it might hold a password
  }
  curl_url_cleanup(u);
  return shown;
}

std::string Describe(const HttpRequest& request) {
  return (request.method.empty() ? std::string("(no method)") : request.method) + " " + ShownUrl(request.url);
}

// Empty when the request may be sent; else what is wrong with it.
std::string CheckRequest(const HttpRequest& r) {
  if (!IsToken(r.method)) { return "method \"" + r.method + "\" is not a valid method name"; }
  if (r.url.empty()) { return "the URL is empty"; }
  CURLU* u = curl_url();
  char* scheme = nullptr;
  const CURLUcode parsed = curl_url_set(u, CURLUPART_URL, r.url.c_str(), 0);
  std::string scheme_text;
  if (parsed == CURLUE_OK && curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
    scheme_text = scheme;
  }
  curl_free(scheme);
  curl_url_cleanup(u);
  if (parsed != CURLUE_OK) { return std::string("not a valid URL (") + curl_url_strerror(parsed) + ")"; }
  if (!EqualsNoCase(scheme_text, "http") && !EqualsNoCase(scheme_text, "https")) {
    return "scheme \"" + scheme_text + "\" refused: only http and https URLs are accepted";
  }
  for (const auto& [name, value] : r.headers) {
    if (!IsToken(name)) { return "header name \"" + name + "\" is not a valid header name"; }
    if (HasLineBreak(value)) { return "header \"" + name + "\" has a line break in its value"; }
  }
  for (const auto& part : r.parts) {
    if (part.name.empty()) { return "a form part has no name"; }
    if (HasLineBreak(part.name) || HasLineBreak(part.filename) || HasLineBreak(part.content_type)) {
      return "form part \"" + part.name + "\" has a line break in its name, file name or type";
    }
  }
  if (r.range_from && *r.range_from < 0) {
    return "range start " + std::to_string(*r.range_from) + " is negative";
  }
  for (double t : {r.timeout_seconds, r.connect_timeout_seconds, r.stall_timeout_seconds}) {
    // Written as a negated comparison so that NaN, which fails every ordering test, is refused
    // along with negative values. Zero passes and means that Prepare leaves the matching option
    // unset.
    if (!(t >= 0)) { return "a time limit is negative or not a number"; }
  }
  if (r.max_redirects < 0) { return "max_redirects is negative"; }
  return {};
}

// Rounds up so that a tiny positive limit does not become 0, which curl reads as no limit or its
// own default: 0.0004 seconds gives 1 ms, 1.5 seconds gives 1500 ms.
long Millis(double seconds) { return static_cast<long>(std::ceil(seconds * 1000.0)); }

HttpResponse Failed(const HttpRequest& request, const std::string& why) {
  HttpResponse response;
  response.error = Describe(request) + ": " + why;
  return response;
}

HttpResponse CancelledResponse(const HttpRequest& request) {
  HttpResponse response = Failed(request, "cancelled");
  response.cancelled = true;
  return response;
}

// One transfer's easy handle and everything its callbacks touch.
class EasyTransfer {
 public:
  // The request, the cell and the blocking options are held by reference or pointer, so they must
  // outlive the transfer. A null blocking pointer marks a transfer run by the worker.
  EasyTransfer(const HttpRequest& request, HttpClient::Shared& cell, const HttpBlockingOptions* blocking)
      : request_(request), cell_(cell), blocking_(blocking) {}
  EasyTransfer(const EasyTransfer&) = delete;
  EasyTransfer& operator=(const EasyTransfer&) = delete;
  ~EasyTransfer() {
    CloseFile();
    // The easy handle goes first because it still points at the form and the header list freed
    // after it.
    if (handle_ != nullptr) { curl_easy_cleanup(handle_); }
    if (mime_ != nullptr) { curl_mime_free(mime_); }
    if (header_list_ != nullptr) { curl_slist_free_all(header_list_); }
  }

  CURL* handle() const { return handle_; }

  // Sets up the handle; false when the request is refused (the reason is in Finish's answer).
  bool Prepare() {
    // A refusal leaves handle_ null and the reason in fail_; Finish then skips the curl queries
    // and reports that reason whatever code it is given.
    fail_ = CheckRequest(request_);
    if (!fail_.empty()) { return false; }
    EnsureCurl();
    handle_ = curl_easy_init();
    if (handle_ == nullptr) {
      fail_ = "the transfer could not be set up";
      return false;
    }
    CURL* h = handle_;
    errbuf_[0] = '\0';
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf_);
    curl_easy_setopt(h, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // CheckRequest sees just the first URL, so this is what keeps a redirect from leading to
    // another protocol.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With max_redirects 0 a 3xx answer is returned as the result; following with a limit of 0
    // would turn it into an error.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request_.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request_.max_redirects));
    // Keeps curl from using signals for its timeouts, which would not work with transfers running
    // on several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, AppOptions::Current().user_agent.c_str());  // copied by curl
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request_.ca_file.empty()) { curl_easy_setopt(h, CURLOPT_CAINFO, request_.ca_file.c_str()); }
    if (request_.connect_timeout_seconds > 0) {
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Millis(request_.connect_timeout_seconds));
    }
    if (request_.timeout_seconds > 0) {
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, Millis(request_.timeout_seconds));
    }
    if (request_.stall_timeout_seconds > 0) {
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT,
                       static_cast<long>(std::max<int64_t>(1, request_.low_speed_bytes_per_second)));
      // curl measures a stall in whole seconds, so the limit is cut down to them but kept at 1 or
      // more: 2.7 seconds becomes 2, and 0.3 becomes 1 instead of 0, which would switch the check
      // off.
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                       std::max(1L, Millis(request_.stall_timeout_seconds) / 1000));
    }
    switch (request_.version) {
      case HttpVersion::Http1_0:
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        break;
      case HttpVersion::Http1_1:
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        break;
      case HttpVersion::Default:
        break;
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &EasyTransfer::OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &EasyTransfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &EasyTransfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    // curl leaves progress calls off by default. Without this, OnProgress would not run, and
    // upload counts and the cancel of a blocking send depend on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    for (const auto& [name, value] : request_.headers) {
      // "Name;" is curl's way of sending a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      header_list_ = curl_slist_append(header_list_, line.c_str());
    }
    if (header_list_ != nullptr) { curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list_); }
    if (request_.range_from) {
      // An open-ended range: a start of 500 gives "500-", everything from byte 500 to the end.
      range_text_ = std::to_string(*request_.range_from) + "-";
      curl_easy_setopt(h, CURLOPT_RANGE, range_text_.c_str());
    }

    const std::string& m = request_.method;
    if (m == "HEAD") {
      // NOBODY tells curl that no body follows the headers; with just the method name changed it
      // would wait for one. A HEAD request sends neither its parts nor its body.
      curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (!request_.parts.empty()) {
      mime_ = curl_mime_init(h);
      for (const auto& part : request_.parts) {
        curl_mimepart* p = curl_mime_addpart(mime_);
        curl_mime_name(p, part.name.c_str());
        // The file name decides which field is sent: without one the part carries value, with one
        // it carries bytes, even when those are empty.
        if (part.filename.empty()) {
          curl_mime_data(p, part.value.data(), part.value.size());
        } else {
          curl_mime_data(p, reinterpret_cast<const char*>(part.bytes.data()), part.bytes.size());
          curl_mime_filename(p, part.filename.c_str());
          curl_mime_type(p,
                         part.content_type.empty() ? "application/octet-stream" : part.content_type.c_str());
        }
      }
      curl_easy_setopt(h, CURLOPT_MIMEPOST, mime_);
      // MIMEPOST already selects POST. For another method, such as PUT, this replaces the method
      // word while the form is still sent as the body.
      if (m != "POST") { curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str()); }
    } else if (m == "POST" || !request_.body.empty()) {
      // The explicit size lets the body hold zero bytes. curl does not copy the data given below,
      // so the request's body must stay unchanged until the transfer ends.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request_.body.data());
      if (m != "POST") { curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str()); }
    } else if (m == "GET") {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
    }
    return true;
  }

  // The answer for a transfer that ended with code (or was refused by Prepare).
  HttpResponse Finish(CURLcode code, bool cancelled) {
    HttpResponse response;
    // Headers and body are moved out, so Finish gives a full answer just once per transfer.
    response.headers = std::move(headers_);
    response.body = std::move(body_);
    response.bytes_received = received_;
    response.resumed = resumed_;
    if (handle_ != nullptr) {
      long status = 0;
      curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
      response.status = static_cast<int>(status);
      curl_off_t length = -1;
      if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
        response.content_length = static_cast<int64_t>(length);
      }
      char* url = nullptr;
      if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) {
        response.effective_url = url;
      }
    }
    // A reason already in fail_ wins over the cancel and over curl's code. When OnWrite stops a
    // transfer, curl reports a general write error, and the text set there says what really
    // happened.
    if (fail_.empty() && cancelled) {
      response.cancelled = true;
      fail_ = "cancelled";
    } else if (fail_.empty() && code == CURLE_ABORTED_BY_CALLBACK && CancelAsked()) {
      response.cancelled = true;
      fail_ = "cancelled";
    } else if (fail_.empty() && code != CURLE_OK) {
      fail_ = curl_easy_strerror(code);
      const std::string detail = errbuf_;
      if (!detail.empty() && detail != fail_) { fail_ += " (" + detail + ")"; }
    } else if (fail_.empty() && !started_ && WantsFile(response.status)) {
      OpenOutput(response.status);  // a 2xx answer with an empty body still makes the file
    }
    // Closing flushes the buffered bytes, so a full disk may show up here first. The result is
    // checked, but an earlier failure keeps its own text.
    if (file_ != nullptr && std::fclose(file_) != 0 && fail_.empty()) {
      fail_ = "cannot write output file " + request_.output_file.string() + ": " + std::strerror(errno);
    }
    file_ = nullptr;
    if (!fail_.empty()) { response.error = Describe(request_) + ": " + fail_; }
    return response;
  }

 private:
  bool CancelAsked() const {
    return cell_.cancel.load() ||
           (blocking_ != nullptr && blocking_->cancel != nullptr && blocking_->cancel->load());
  }

  bool WantsFile(long status) const {
    // Error answers are kept out of the output file: the body of a 404 goes to memory, where the
    // caller can read it, and the file on disk is not touched.
    return !request_.output_file.empty() && request_.method != "HEAD" && status >= 200 && status < 300;
  }

  void CloseFile() {
    if (file_ != nullptr) { std::fclose(file_); }
    file_ = nullptr;
  }

  // Start of "Content-Range: bytes S-E/T"; -1 when missing or unreadable.
  int64_t ContentRangeStart() const {
    for (const auto& [name, value] : headers_) {
      if (!EqualsNoCase(name, "Content-Range")) { continue; }
      const auto digits = value.find_first_of("0123456789");
      if (value.compare(0, 6, "bytes ") != 0 || digits != 6) { return -1; }
      try {
        return std::stoll(value.substr(6));
      } catch (const std::exception&) { return -1; }
    }
    return -1;
  }

  // Opens the output file for a 2xx answer; false with fail_ set when it cannot be used.
  bool OpenOutput(long status) {
    const std::filesystem::path& path = request_.output_file;
    const char* mode = "wb";
    // Appending needs both a requested range and a 206. If the server answers 200 instead, it is
    // sending the whole body, so "wb" empties the file and resumed_ stays false.
    if (request_.range_from && status == 206) {
      const int64_t from = *request_.range_from;
      const int64_t start = ContentRangeStart();
      if (start != from) {
        fail_ = "the server sent a range starting at byte " + std::to_string(start) + ", not " +
                std::to_string(from);
        return false;
      }
      std::error_code ec;
      const auto size = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
      // A file shorter than the range start would leave a gap. With 300 bytes on disk and a start
      // of 500, bytes 300 to 499 would be missing, so the transfer is refused.
      if (ec || static_cast<int64_t>(size) < from) {
        fail_ = "output file " + path.string() + " holds " + std::to_string(size) +
                " bytes, fewer than the range start " + std::to_string(from);
        return false;
      }
      if (static_cast<int64_t>(size) > from) {
        // Cuts off what lies past the range start, so that the appended bytes land at the right
        // offset: a file of 800 bytes resumed from 500 is cut to 500 first.
        std::filesystem::resize_file(path, static_cast<uintmax_t>(from), ec);
      }
      if (ec) {
        fail_ = "cannot cut output file " + path.string() + " to " + std::to_string(from) +
                " bytes: " + ec.message();
        return false;
      }
      mode = "ab";
      resumed_ = true;
      // Counting starts at the bytes kept on disk, so max_file_bytes limits the whole file and not
      // just this transfer's share.
      file_bytes_ = from;
    }
    file_ = std::fopen(path.c_str(), mode);
    if (file_ == nullptr) {
      fail_ = "cannot open output file " + path.string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  // First body bytes: the status is known now, so decide between memory and the file.
  bool StartBody() {
    // Set even when the opening below fails, so that Finish does not try to open the file a second
    // time.
    started_ = true;
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      cell_.expected.store(static_cast<int64_t>(length));
    }
    if (!WantsFile(status)) { return true; }
    return OpenOutput(status);
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<EasyTransfer*>(user);
    const size_t n = size * count;
    // curl delivers the body in pieces, and the first one triggers the choice between file and
    // memory. An error return ends the transfer, with the reason already in fail_.
    if (!self->started_ && !self->StartBody()) { return CURL_WRITEFUNC_ERROR; }
    if (self->file_ != nullptr) {
      const int64_t limit = self->request_.max_file_bytes;
      if (limit > 0 && self->file_bytes_ + static_cast<int64_t>(n) > limit) {
        // Fills the file up to the limit before failing. With a limit of 1000, 900 bytes written
        // and 300 arriving, 100 more are written and the rest is dropped. A resume that starts
        // past the limit has room 0.
        const auto room = static_cast<size_t>(std::max<int64_t>(0, limit - self->file_bytes_));
        if (std::fwrite(data, 1, room, self->file_) == room) {
          self->file_bytes_ += static_cast<int64_t>(room);
        }
        self->fail_ = "the body runs past the file limit of " + std::to_string(limit) + " bytes";
        return CURL_WRITEFUNC_ERROR;
      }
      self->file_bytes_ += static_cast<int64_t>(n);
      if (std::fwrite(data, 1, n, self->file_) != n) {
        self->fail_ =
            "cannot write output file " + self->request_.output_file.string() + ": " + std::strerror(errno);
        return CURL_WRITEFUNC_ERROR;
      }
    } else {
      // Unlike the file case, a piece that would pass the limit is dropped whole; the body keeps
      // the pieces that came before it.
      if (self->body_.size() + n > self->request_.max_body_bytes) {
        self->fail_ = "the body is larger than the limit of " +
                      std::to_string(self->request_.max_body_bytes) + " bytes";
        return CURL_WRITEFUNC_ERROR;
      }
      self->body_.insert(self->body_.end(), data, data + n);
    }
    self->received_ += static_cast<int64_t>(n);
    self->cell_.received.store(self->received_);
    return n;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<EasyTransfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) { line.remove_suffix(1); }
    if (line.starts_with("HTTP/")) {
      self->headers_.clear();  // a new answer (after a redirect or a 100 Continue)
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) { value.remove_prefix(1); }
      // Repeated headers stay separate entries in the order they arrived. The blank line that ends
      // the headers has no colon and adds nothing.
      self->headers_.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    // curl treats any other count as a failure, so lines that were skipped are reported as taken
    // too.
    return n;
  }

  static int OnProgress(void* user, curl_off_t /*dl_total*/, curl_off_t /*dl_now*/, curl_off_t ul_total,
                        curl_off_t ul_now) {
    auto* self = static_cast<EasyTransfer*>(user);
    // Just the upload is recorded here; received bytes are counted in OnWrite, where they are
    // really stored.
    self->cell_.sent.store(static_cast<int64_t>(ul_now));
    self->cell_.send_total.store(static_cast<int64_t>(ul_total));
    if (self->blocking_ != nullptr && self->blocking_->on_progress) {
      self->blocking_->on_progress(self->cell_.Snapshot());
    }
    // A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Finish turns into a
    // cancelled response.
    return self->CancelAsked() ? 1 : 0;
  }

  const HttpRequest& request_;
  HttpClient::Shared& cell_;
  const HttpBlockingOptions* blocking_;
  CURL* handle_ = nullptr;
  curl_slist* header_list_ = nullptr;
  curl_mime* mime_ = nullptr;
  std::string range_text_;
  char errbuf_[CURL_ERROR_SIZE] = {};
  HttpHeaders headers_;
  std::vector<uint8_t> body_;
  std::FILE* file_ = nullptr;
  int64_t received_ = 0;
  int64_t file_bytes_ = 0;  // length of the output file as written so far
  bool started_ = false;
  bool resumed_ = false;
  std::string fail_;
};

// Owns the current engine's client and ties it to the engine's update signal and lifetime.
class HttpClientHost : public Component {
 public:
  std::string TypeName() const override { return "HttpClientHost"; }
  void Awake() override { client_.ConnectTo(Engine::Get()); }
  void OnDestroy() override;
  HttpClient& client() { return client_; }

 private:
  HttpClient client_;
};

void HttpClientHost::OnDestroy() {
  // The pump stops first, so no frame update reaches the client while Shutdown joins the worker
  // and clears the lists.
  client_.Disconnect();
  client_.Shutdown();
  if (Engine* engine = Engine::Current()) { ForgetEngineDriver(*engine, this); }
}

}  // namespace

// [SECTION] parts and responses

HttpPart HttpPart::Text(std::string name, std::string value) {
  HttpPart part;
  part.name = std::move(name);
  part.value = std::move(value);
  return part;
}

HttpPart HttpPart::File(std::string name, std::string filename, std::vector<uint8_t> bytes,
                        std::string content_type) {
  HttpPart part;
  part.name = std::move(name);
  part.filename = std::move(filename);
  part.bytes = std::move(bytes);
  part.content_type = std::move(content_type);
  return part;
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // Names match without regard to case and the first match wins. A missing header and one with
    // an empty value both give an empty string.
    if (EqualsNoCase(key, name)) { return value; }
  }
  return {};
}

// [SECTION] client

HttpClient::HttpClient(HttpClientOptions options) : options_(options) {
  // With no slot at all, the worker would leave queued transfers waiting forever.
  if (options_.max_concurrent < 1) { options_.max_concurrent = 1; }
}

HttpClient::~HttpClient() {
  Disconnect();
  Shutdown();
}

HttpClient& HttpClient::Current() {
  return EngineDriver<HttpClientHost>(Engine::Get(), "[HttpClient]").client();
}

HttpTransferId HttpClient::Send(HttpRequest request, Callback on_done) {
  auto shared = std::make_shared<Shared>();
  shared->request = std::move(request);
  const std::lock_guard<std::mutex> lock(mutex_);
  const HttpTransferId id = ++next_id_;
  shared->id = id;
  // Registered before queueing, with the current pump count as a stamp that Pump compares later.
  pending_[id] = Pending{shared, std::move(on_done), pumps_};
  if (shut_down_) {
    shared->done = true;
    // After shutdown the refusal still goes through finished_, so the callback gets its error from
    // a later Pump and not from inside Send.
    finished_.push_back({id, Failed(shared->request, "the HTTP client has shut down")});
    return id;
  }
  queue_.push_back(std::move(shared));
  StartWorkerLocked();
  Wake();
  return id;
}

bool HttpClient::Cancel(HttpTransferId id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = pending_.find(id);
  // False means the id is unknown, already delivered, or done and waiting for Pump. The done flag
  // is set under this same mutex, so it cannot change between the test and the cancel below.
  if (it == pending_.end() || it->second.shared->done.load()) { return false; }
  Shared& shared = *it->second.shared;
  shared.cancel = true;
  // One still waiting for a free slot ends now rather than behind the running ones.
  const auto queued = std::find(queue_.begin(), queue_.end(), it->second.shared);
  if (queued != queue_.end()) {
    queue_.erase(queued);
    shared.done = true;
    // Never having started, it has no EasyTransfer to finish it, so the cancelled response is made
    // here. Its callback still runs from Pump.
    finished_.push_back({id, CancelledResponse(shared.request)});
  }
  Wake();
  return true;
}

std::optional<HttpProgress> HttpClient::Progress(HttpTransferId id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto it = pending_.find(id);
  if (it == pending_.end()) { return std::nullopt; }
  return it->second.shared->Snapshot();
}

size_t HttpClient::PendingCount() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

void HttpClient::Pump() {
  std::vector<std::pair<Callback, HttpResponse>> due;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t pump = pumps_++;
    // Completions of transfers sent since the previous Pump wait for the next one, so a
    // callback never runs in the frame (or the call) that sent its request.
    auto ready = std::stable_partition(finished_.begin(), finished_.end(), [&](const Finished& f) {
      const auto it = pending_.find(f.id);
      // A Send at count 5 is stamped 5. The next Pump takes 5 as its number and holds the
      // completion back, since 5 is not below 5; the one after takes 6 and delivers it. Entries
      // without a pending record count as ready so that they get dropped.
      return it == pending_.end() || it->second.sent_at_pump < pump;
    });
    for (auto f = finished_.begin(); f != ready; ++f) {
      const auto it = pending_.find(f->id);
      if (it == pending_.end()) { continue; }
      due.emplace_back(std::move(it->second.on_done), std::move(f->response));
      pending_.erase(it);
    }
    finished_.erase(finished_.begin(), ready);
  }
  // Callbacks run with the mutex released and their records already erased, so one may call Send
  // or Cancel without a deadlock. An exception is logged and the remaining callbacks still run.
  for (auto& [on_done, response] : due) {
    if (!on_done) { continue; }
    try {
      on_done(response);
    } catch (const std::exception& e) {
      log::Exception(std::string("HttpClient: a completion callback threw: ") + e.what());
    } catch (...) { log::Exception("HttpClient: a completion callback threw an unknown exception"); }
  }
}

void HttpClient::ConnectTo(Engine& engine) {
  pump_ = FramePump(engine.onUpdate, [this] { Pump(); });
}

void HttpClient::Disconnect() { pump_.Stop(); }

void HttpClient::Shutdown() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (shut_down_) { return; }
    shut_down_ = true;
    stopping_ = true;
    Wake();
  }
  // Joined without the mutex, because the worker needs it to see stopping_ and to store results;
  // holding it here would deadlock.
  if (worker_.joinable()) { worker_.join(); }
  const std::lock_guard<std::mutex> lock(mutex_);
  // The worker has taken its easy handles out of the multi handle by now, which curl requires
  // before the cleanup.
  if (multi_ != nullptr) { curl_multi_cleanup(static_cast<CURLM*>(multi_)); }
  multi_ = nullptr;
  queue_.clear();
  finished_.clear();
  // Callbacks still pending are dropped without being called.
  pending_.clear();
}

void HttpClient::StartWorkerLocked() {
  if (worker_.joinable()) { return; }
  EnsureCurl();
  // Created before the thread starts, because WorkerMain reads multi_ once at its beginning.
  multi_ = curl_multi_init();
  worker_ = std::thread([this] { WorkerMain(); });
}

void HttpClient::Wake() {
  // Called with the mutex held, so Shutdown cannot free the handle meanwhile. A wakeup sent while
  // the worker is not polling makes its next poll return at once, so it is not lost.
  if (multi_ != nullptr) { curl_multi_wakeup(static_cast<CURLM*>(multi_)); }
}

void HttpClient::WorkerMain() {
  auto* multi = static_cast<CURLM*>(multi_);
  struct Active {
    std::shared_ptr<Shared> shared;
    std::unique_ptr<EasyTransfer> transfer;
  };
  std::vector<Active> active;
  auto finish = [this](Shared& shared, HttpResponse response) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Setting done and storing the response under one lock means that Cancel sees either a running
    // transfer or a finished one with its response in place.
    shared.done = true;
    finished_.push_back({shared.id, std::move(response)});
  };

  for (;;) {
    std::vector<std::shared_ptr<Shared>> starting;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) { break; }
      // Cannot go below zero, since each pass starts at most as many transfers as there are free
      // slots. With a maximum of 4 and 3 active, one more leaves the queue.
      const size_t free_slots = static_cast<size_t>(options_.max_concurrent) - active.size();
      const size_t n = std::min(free_slots, queue_.size());
      starting.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    }
    for (auto& shared : starting) {
      // The transfer refers into *shared, so Active keeps the shared pointer beside it for as long
      // as it runs.
      auto transfer = std::make_unique<EasyTransfer>(shared->request, *shared, nullptr);
      if (shared->cancel.load()) {
        finish(*shared, CancelledResponse(shared->request));
      } else if (!transfer->Prepare()) {
        finish(*shared, transfer->Finish(CURLE_OK, false));
      } else {
        curl_multi_add_handle(multi, transfer->handle());
        active.push_back({std::move(shared), std::move(transfer)});
      }
    }
    // Cancels take effect here at once instead of waiting for curl's next progress call.
    std::erase_if(active, [&](Active& a) {
      if (!a.shared->cancel.load()) { return false; }
      // The handle leaves the multi handle before erase_if destroys the transfer that owns it.
      curl_multi_remove_handle(multi, a.transfer->handle());
      finish(*a.shared, a.transfer->Finish(CURLE_ABORTED_BY_CALLBACK, true));
      return true;
    });

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) { continue; }
      // Handle and code are copied out first, because the message is no longer valid once the
      // handle is removed from the multi handle.
      CURL* easy = msg->easy_handle;
      const CURLcode code = msg->data.result;
      const auto it = std::find_if(active.begin(), active.end(),
                                   [&](const Active& a) { return a.transfer->handle() == easy; });
      if (it == active.end()) { continue; }
      curl_multi_remove_handle(multi, easy);
      finish(*it->shared, it->transfer->Finish(code, false));
      active.erase(it);
    }
    // Sleeps until a socket is ready, Wake is called or 200 ms have passed, then the loop looks at
    // the queue and the cancel flags again.
    curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  }
  // Transfers still running at shutdown are detached without a response; their easy handles are
  // freed when active goes out of scope, before Shutdown cleans up the multi handle.
  for (auto& a : active) { curl_multi_remove_handle(multi, a.transfer->handle()); }
}

HttpResponse HttpClient::SendBlocking(const HttpRequest& request, const HttpBlockingOptions& options) {
  Shared cell;
  EasyTransfer transfer(request, cell, &options);
  if (!transfer.Prepare()) { return transfer.Finish(CURLE_OK, false); }
  // Checked after Prepare, so a malformed request reports its own error even when a cancel is
  // already set, and before any connection is opened.
  if (options.cancel != nullptr && options.cancel->load()) { return CancelledResponse(request); }
  const CURLcode code = curl_easy_perform(transfer.handle());
  return transfer.Finish(code, false);
}

}  // namespace eng
