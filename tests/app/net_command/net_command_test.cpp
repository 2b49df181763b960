// `parapet net` against the development server on 127.0.0.1: what it prints for messages and
// events, and its exit status for a refused connection and for bad arguments.
#include "app/net_command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/log_capture.h"
#include "tools/devserver/dev_server.h"

namespace parapet {
namespace {

TEST(NetCommand, PrintsEachMessageAndEvent) {
  eng::test::LogCapture quiet;
  devserver::DevServer server;
  NetCommandOptions options;
  options.connect = "127.0.0.1:" + std::to_string(server.port());
  // An echo of "hi", then a burst of two.
  options.sends = {"0000000400016869", "00000006000300000002"};
  options.seconds = 0.5;
  std::ostringstream out, err;
  EXPECT_EQ(RunNetCommand(options, out, err), 0) << err.str();
  const std::string text = out.str();
  for (const char* line :
       {"event Connected\n", "sent 8 bytes\n", "message id=1 index=0 len=2 data=6869\n",
        "message id=3 index=1 len=4 data=00000000\n", "message id=3 index=2 len=4 data=00000001\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing from:\n" << text;
  }
}

TEST(NetCommand, ExitStatusSaysWhatWentWrong) {
  eng::test::LogCapture quiet;
  struct Case {
    std::string connect;
    std::vector<std::string> sends;
    int status;
    const char* said;  // on out for 1, on err for 2
  };
  const Case cases[] = {
      {"127.0.0.1:" + std::to_string(devserver::RefusedPort()), {}, 1, "event ConnectError"},
      {"127.0.0.1", {}, 2, "expected HOST:PORT"},
      {"127.0.0.1:0", {}, 2, "expected HOST:PORT"},
      {"127.0.0.1:80", {"abc"}, 2, "--send abc: not an even number"},
      {"127.0.0.1:80", {"zz"}, 2, "--send zz"},
  };
  for (const Case& c : cases) {
    NetCommandOptions options;
    options.connect = c.connect;
    options.sends = c.sends;
    std::ostringstream out, err;
    EXPECT_EQ(RunNetCommand(options, out, err), c.status) << c.connect;
    const std::string said = c.status == 1 ? out.str() : err.str();
    EXPECT_NE(said.find(c.said), std::string::npos) << c.connect << ": " << said;
  }
}

}  // namespace
}  // namespace parapet
