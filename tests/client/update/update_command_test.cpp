// `parapet update`: what it prints and its exit status, against the test server.
#include <gtest/gtest.h>

#include <sstream>

#include "app/update_command.h"
#include "engine/platform/config_store.h"
#include "tests/client/update/update_test_support.h"

namespace game::test {
namespace {

// Drives the update command in-process through one bed: a check, an apply, a check with the
// version file gone, and a last check without a configured root. Each step looks at the exit
// status and the printed text, and the order matters because apply acts on the same folders that
// the first check examined.
TEST(UpdateCommandTest, CheckListsTheFilesApplyFetchesThemAndErrorsExitNonZero) {
  std::ostringstream out;
  std::ostringstream err;
  {
    UpdateBed bed;
    bed.ShipVersion("1.0", "1.0");
    bed.ShipIndex({{"Config/a.k", "a"}, {"Config/b.k", "b"}});
    // The notice is served with spaces at both ends and is expected to be printed without them.
    bed.ServeVersion("1.0", "1.1", "notice=\" New stages! \"");
    // File a is identical on both sides, while b grows from "b" to "b2". So only b may be listed,
    // with 2 bytes.
    bed.ServeIndex({{"Config/a.k", "a"}, {"Config/b.k", "b2"}});
    bed.harness().ShutdownEngine();  // the command runs an engine of its own

    EXPECT_EQ(parapet::RunUpdateCommand({.check = true}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("status: NeedResources"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("notice: New stages!"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  Config/b.k  2 bytes"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Config/a.k"), std::string::npos) << out.str();

    // Empties the captured text, so the searches below cannot match the previous command's output.
    out.str("");
    EXPECT_EQ(parapet::RunUpdateCommand({.apply = true}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("downloaded 1 of 1 files\nstatus: OK"), std::string::npos) << out.str();
    EXPECT_EQ(bed.ReadFile(bed.data() / ("Config/b.k_" + UpdateBed::Md5("b2"))), "b2");

    out.str("");
    // Without this entry the server answers 404 for the version file.
    bed.Unserve("/version.xml");
    EXPECT_EQ(parapet::RunUpdateCommand({.check = true}, out, err), 1);
    EXPECT_NE(out.str().find("status: Error"), std::string::npos) << out.str();
  }
  // No update root configured: a clear message, no network.
  err.str("");
  // The bed's destructor has erased the update root from the process configuration, which is the
  // state tested here.
  EXPECT_EQ(parapet::RunUpdateCommand({.check = true}, out, err), 1);
  EXPECT_NE(err.str().find("no update root"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace game::test
