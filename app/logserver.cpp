// The log collection server on cpp-httplib. Each upload is checked as a whole before anything
// is written (id, every file name, at least one file), then every file is written to a
// temporary name in the player's folder and renamed into place, so a reader never sees half a
// file and a repeated upload of a growing log replaces the older copy.
#include "app/logserver.h"

#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace parapet {

namespace {

namespace fs = std::filesystem;

// A plain file or folder name: not empty, not "." or "..", no "..", no slash or backslash, no
// NUL or other control character, at most 255 bytes.
std::string NameProblem(std::string_view name) {
  // The result is the end of a sentence that the caller starts with the quoted name; an empty
  // result means the name is accepted.
  if (name.empty()) { return "is empty"; }
  if (name.size() > 255) { return "is longer than 255 bytes"; }
  // The search matches anywhere in the name, so "a..b" is refused as well as "..".
  if (name == "." || name.find("..") != std::string_view::npos) { return "contains \"..\""; }
  for (const char c : name) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could compare below 0x20 and
    // UTF-8 names would be refused.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') { return "contains a slash"; }
    if (u < 0x20 || u == 0x7F) { return "contains a control character"; }
  }
  return {};
}

// Makes a refused name fit on one report line: at most its first 80 bytes are used, and control
// bytes are written as hex. A newline (0x0A) has the high half 0 and the low half 10, which gives
// \x0a.
std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[u >> 4U];
      out += hex[u & 15U];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Keeps httplib out of the header. The server runs handlers on its own worker threads, so the
// handler methods are const and a custom report callback must cope with being called from several
// threads.
struct LogServer::Impl {
  LogServerOptions options;
  httplib::Server server;
  std::thread thread;

  void Report(const std::string& line) const {
    if (options.report) {
      options.report(line);
    } else {
      // std::endl flushes, so the line shows at once even when stdout is a pipe or a file.
      std::cout << line << std::endl;
    }
  }

  // Answers the client and reports the same reason. It returns void so that HandleUpload can
  // refuse and leave in one statement.
  void Refuse(httplib::Response& res, int status, const std::string& why) const {
    res.status = status;
    res.set_content(why + "\n", "text/plain");
    Report("refused (" + std::to_string(status) + "): " + why);
  }

  void HandleUpload(const httplib::Request& req, httplib::Response& res) const {
    if (!req.is_multipart_form_data()) { return Refuse(res, 400, "the upload is not a multipart form"); }
    const auto id_field = req.files.find("playerID");
    if (id_field == req.files.end()) { return Refuse(res, 400, "the form has no playerID field"); }
    const std::string& id = id_field->second.content;
    // The check has to come before the id is joined to a path: an id starting with a slash would
    // replace options.dir instead of extending it.
    if (const std::string p = NameProblem(id); !p.empty()) {
      return Refuse(res, 400, "playerID \"" + Printable(id) + "\" " + p);
    }
    // The pointers refer to parts owned by req and are used only during this call. This first pass
    // checks every name, so a bad name in the last part still leaves the disk untouched.
    std::vector<const httplib::MultipartFormData*> files;
    for (const auto& [field, part] : req.files) {
      if (field == "playerID") { continue; }
      // The stored name is the part's file name (the field carries the same name).
      const std::string& name = part.filename.empty() ? field : part.filename;
      if (const std::string p = NameProblem(name); !p.empty()) {
        return Refuse(res, 400, "file name \"" + Printable(name) + "\" " + p);
      }
      files.push_back(&part);
    }
    if (files.empty()) { return Refuse(res, 400, "the form has no file"); }

    const fs::path folder = options.dir / id;
    std::error_code ec;
    // A folder left by an earlier upload is not an error here.
    fs::create_directories(folder, ec);
    if (ec) { return Refuse(res, 500, "cannot create " + folder.string() + ": " + ec.message()); }
    std::string stored;
    for (const httplib::MultipartFormData* part : files) {
      const std::string name = part->filename.empty() ? part->name : part->filename;
      const fs::path target = folder / name;
      // The temporary file sits beside its target, so the rename stays within one file system and
      // replaces an older copy in a single step.
      const fs::path temp = folder / ("." + name + ".part");
      {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(part->content.data(), static_cast<std::streamsize>(part->content.size()));
        // Closing before the test pushes out buffered data, so a late failure such as a full disk
        // shows in the stream state before the file takes its final name.
        out.close();
        if (!out) {
          fs::remove(temp, ec);
          return Refuse(res, 500, "cannot write " + temp.string());
        }
      }
      // Files are stored one by one: if a later part fails, the ones already renamed stay and the
      // client gets a 500.
      fs::rename(temp, target, ec);
      if (ec) {
        fs::remove(temp, ec);
        return Refuse(res, 500, "cannot store " + target.string());
      }
      Report("stored " + target.string() + " (" + std::to_string(part->content.size()) + " bytes)");
      stored += name + "\n";
    }
    res.status = 200;
    res.set_content(stored, "text/plain");
  }
};

LogServer::LogServer(LogServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // Larger bodies are turned away by httplib itself and do not reach HandleUpload.
  impl_->server.set_payload_max_length(impl_->options.max_upload_bytes);
  // The pattern accepts a POST to any path. Capturing this is possible because LogServer can be
  // neither copied nor moved.
  impl_->server.Post(
      ".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->HandleUpload(req, res); });
}

// The serving thread uses impl_, so it must be joined before the members go; destroying a joinable
// std::thread would also end the process.
LogServer::~LogServer() { Stop(); }

void LogServer::Bind() {
  std::error_code ec;
  if (impl_->options.dir.empty()) { throw std::runtime_error("no folder given for the uploads (--dir)"); }
  fs::create_directories(impl_->options.dir, ec);
  // The second test covers a path that exists but is not a folder.
  if (ec || !fs::is_directory(impl_->options.dir)) {
    throw std::runtime_error("cannot use the folder " + impl_->options.dir.string() +
                             (ec ? ": " + ec.message() : std::string()));
  }
  const std::string& host = impl_->options.host;
  if (impl_->options.port == 0) {
    // httplib returns the port it chose, or a negative value on failure. The other branch maps its
    // bool result to the same form, so one check below serves both.
    port_ = impl_->server.bind_to_any_port(host);
  } else {
    port_ = impl_->server.bind_to_port(host, impl_->options.port) ? impl_->options.port : -1;
  }
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(impl_->options.port));
  }
}

void LogServer::Start() {
  Bind();
  // Binding was done on the calling thread, so a failure is thrown to the caller and port() is
  // already valid when Start returns.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Bounded wait until it accepts connections.
  for (int i = 0; i < 500 && !impl_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Bind must have succeeded first.
void LogServer::Run() { impl_->server.listen_after_bind(); }

void LogServer::Stop() {
  impl_->server.stop();
  // The thread is joinable only after Start and before the first join, so Stop can be repeated, as
  // the destructor does after an explicit Stop.
  if (impl_->thread.joinable()) { impl_->thread.join(); }
}

namespace {

constexpr const char* kUsage =
    "usage: parapet-logserver --port P --dir D [--host H]\n"
    "  Collects the game's log uploads: each file goes to D/<playerID>/<file name>.\n"
    "  --port P   port to listen on (0: any free port, printed at start)\n"
    "  --dir D    folder for the uploads (created when missing)\n"
    "  --host H   address to listen on (default 127.0.0.1; 0.0.0.0 for devices on the network)\n";

}  // namespace

int RunLogServer(int argc, char** argv) {
  LogServerOptions options;
  bool has_port = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Checked once here, so each argv[++i] below stays inside the array.
    if ((arg == "--port" || arg == "--dir" || arg == "--host") && i + 1 >= argc) {
      std::cerr << "parapet-logserver: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    if (arg == "--port") {
      const std::string value = argv[++i];
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // The end pointer catches trailing text: "80x" stops at the x. An empty value needs its own
      // test because there *end is already the terminator, and an overflowing number is clamped by
      // strtol and fails the range check.
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::cerr << "parapet-logserver: --port " << value << ": not a port number (0-65535)\n";
        return 2;
      }
      options.port = static_cast<int>(port);
      // A flag is needed because 0 is a valid port and also the default.
      has_port = true;
    } else if (arg == "--dir") {
      options.dir = argv[++i];
    } else if (arg == "--host") {
      options.host = argv[++i];
    } else {
      std::cerr << "parapet-logserver: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (!has_port || options.dir.empty()) {
    std::cerr << "parapet-logserver: --port and --dir are required\n" << kUsage;
    return 2;
  }
  // Ctrl+C and SIGTERM are taken by a thread of their own (blocked everywhere else, also in the
  // server's threads made later), which stops the server outside any signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  LogServer server(options);
  try {
    server.Bind();
  } catch (const std::exception& e) {
    std::cerr << "parapet-logserver: " << e.what() << "\n";
    return 1;
  }
  // Prints server.port() rather than the option, which is 0 when a free port was asked for.
  std::cout << "parapet-logserver: listening on http://" << options.host << ":" << server.port()
            << "/ , storing uploads in " << options.dir.string() << std::endl;
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
  });
  server.Run();
  // After Ctrl+C the stopper has already returned from sigwait; this extra SIGTERM then just stays
  // pending, because the signal is blocked in every thread.
  kill(getpid(), SIGTERM);  // wakes the stopper when the server ended on its own
  // The stopper holds references to server and stop_signals, so it must end before they do.
  stopper.join();
  return 0;
}

}  // namespace parapet
