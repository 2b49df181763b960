// The update tests' nginx (see nginx_server.h).
#include "tests/client/update/nginx_server.h"

#include "tests/support/loopback_port.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace game::test {

namespace fs = std::filesystem;

namespace {

// Runs a private nginx as a child process for as long as one object lives. The constructor finds
// the binary, picks a port, writes a configuration under the prefix, forks, and polls with Accepts
// until the port answers. Failures are not thrown but stored in error_, while pid_ records whether
// there is a child to stop. The destructor relies on pid_ to end and reap that child.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

int FreePort() { return eng::test::UnusedLoopbackPort(); }

// Returns the first candidate that may be executed, or an empty string, which the constructor
// turns into an error.
std::string FindNginx() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"}) {
    if (::access(candidate, X_OK) == 0) { return candidate; }
  }
  return {};
}

}  // namespace

NginxServer::NginxServer(const fs::path& root, const fs::path& prefix) {
  const std::string nginx = FindNginx();
  if (nginx.empty()) {
    error_ = "nginx is not installed (scripts/setup installs nginx-light)";
    return;
  }
  fs::create_directories(prefix / "logs");
  fs::create_directories(prefix / "temp");
  // The port has to be known before the configuration is written, since it goes into the listen
  // line.
  port_ = FreePort();
  const fs::path conf = prefix / "nginx.conf";
  {
    // The inner block closes the stream, so the file is complete on disk before the child reads
    // it.
    std::ofstream out(conf);
    // Run as root, the workers would be nobody and could not read a private temporary folder.
    if (::geteuid() == 0) { out << "user root;\n"; }
    // With "daemon off" nginx stays in the forked process, so pid_ remains the right target for
    // waitpid and kill. The log, pid and temporary paths all lie under the prefix, away from the
    // system's own.
    out << "daemon off;\nworker_processes 1;\npid " << (prefix / "nginx.pid").string() << ";\n"
        << "error_log " << (prefix / "logs/error.log").string() << " warn;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n  access_log off;\n  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << (prefix / "temp/body").string() << ";\n"
        << "  proxy_temp_path " << (prefix / "temp/proxy").string() << ";\n"
        << "  fastcgi_temp_path " << (prefix / "temp/fastcgi").string() << ";\n"
        << "  uwsgi_temp_path " << (prefix / "temp/uwsgi").string() << ";\n"
        << "  scgi_temp_path " << (prefix / "temp/scgi").string() << ";\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root.string() << ";\n  }\n}\n";
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    // Dies with the test, and keeps none of its output pipes (a runner waits for them to close).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(null_fd, STDERR_FILENO);
    }
    ::execl(nginx.c_str(), nginx.c_str(), "-c", conf.c_str(), "-p", prefix.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid_ < 0) {
    error_ = "cannot start nginx";
    return;
  }
  // Up to 500 tries with 10 ms pauses give nginx about five seconds to start; the first accepted
  // connection ends the wait.
  for (int i = 0; i < 500; ++i) {
    if (Accepts(port_)) { return; }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has just been reaped, so its number may be reused; -1 keeps the destructor from
      // signalling it.
      pid_ = -1;
      std::ifstream log(prefix / "logs/error.log");
      error_ = "nginx exited: " +
               std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Here pid_ stays set: ok() is false because of the error, yet the destructor still stops the
  // child.
  error_ = "nginx did not accept connections on port " + std::to_string(port_);
}

NginxServer::~NginxServer() {
  // Covers a missing nginx, a failed fork and a child already reaped. Without it kill would get
  // -1, which addresses every process the user may signal.
  if (pid_ <= 0) { return; }
  ::kill(pid_, SIGQUIT);  // graceful stop of this instance only
  // About three seconds (300 times 10 ms) are allowed for the graceful stop before the forced kill
  // and the final blocking wait.
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) { return; }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace game::test
