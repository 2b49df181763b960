// The settings tables' load message: all eight tables through the resource roots, one failure
// naming the file (and line) that frees the load slot, never cached; the queued loader stops at
// that failure; and the synchronous form for tools.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_settings/app_settings.h"
#include "client/resources/load_config.h"
#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_manager.h"
#include "client/resources/res_queue_load_manager.h"
#include "engine/platform/paths.h"
#include "res_test_support.h"

namespace {

using game::ResLoadType;
using game::ResManager;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Opened in binary so that the bytes reach the test's own root unchanged. A file that can't be
// opened gives an empty string, not an error.
std::string ReadShipped(const std::string& file) {
  std::ifstream in(eng::Paths::DefaultContentPath() / "Config" / file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first two lines (names and types) of a shipped table.
std::string HeaderOf(const std::string& file) {
  // For "a\nb\nc\n" the first break is at 1 and the second at 3, so substr(0, 4) returns "a\nb\n".
  // With fewer than two line breaks the second search gives npos, npos + 1 wraps to 0 and the
  // result is empty.
  const std::string text = ReadShipped(file);
  const size_t first = text.find('\n');
  return text.substr(0, text.find('\n', first + 1) + 1);
}

// The tests expect one "Reload settings" line for each of these eight names, so a table added here
// changes the counts of 8 and 16 below.
const char* const kTables[] = {"bullet.k",      "enemy.k", "explosive.k", "global.k",
                               "global_self.k", "music.k", "stage.k",     "weapon.k"};

class ResConfigTest : public res_test::ResTest {
 protected:
  // Each test gets its own copies of the shipped tables under its root, so it can damage or remove
  // one without touching the shipped content.
  void SetUp() override {
    ResTest::SetUp();
    for (const char* t : kTables) { Write(std::string("Config/") + t, ReadShipped(t)); }
  }
};

TEST_F(ResConfigTest, LoadsEveryTableInsideTheRequestAndIsNeverCached) {
  // The returned resource is empty even though the load ends inside this call; success is reported
  // through the callback object, which writes "a ok Config".
  EXPECT_FALSE(ResManager::Inst()->GetRes("Config", ResLoadType::Config, Need("a")));
  EXPECT_THAT(events_, ElementsAre("a ok Config"));
  EXPECT_EQ(LogCount("Reload settings: "), 8);
  EXPECT_TRUE(LogContains("Reload settings: WeaponSettings, Row Count: "));
  EXPECT_NE(AppSettings::GlobalSettings::Get(1), nullptr);
  EXPECT_EQ(ResManager::Inst()->CachedCount(ResLoadType::Config), 0U);
  EXPECT_EQ(game::ResLoadMsgManager::Inst()->LoadingCount(), 0);

  // Not cached: a second request reloads.
  ResManager::Inst()->GetRes("Config", ResLoadType::Config, Need("b"));
  EXPECT_THAT(events_, ElementsAre("a ok Config", "b ok Config"));
  // Eight lines from the first request plus eight from the second; a cached answer would have left
  // the count at 8.
  EXPECT_EQ(LogCount("Reload settings: "), 16);
}

TEST_F(ResConfigTest, ABadTableFailsTheLoadOnceNamingTheFileAndLineAndFreesTheSlot) {
  struct Case {
    const char* file;
    const char* table_class;
    std::string content;  // empty: the file is removed
    const char* error;    // the failure ends with this
  };
  const Case cases[] = {
      {"enemy.k", "EnemySettings", HeaderOf("enemy.k") + "abc\n", "enemy.k:3: "},
      {"explosive.k", "ExplosiveSettings", HeaderOf("explosive.k"), "explosive.k: the table has no rows"},
      {"global.k", "GlobalSettings", HeaderOf("global.k") + "2\t1\t1\tx\t1\tx\n",
       "global.k: row 1 is missing"},
      {"music.k", "MusicSettings", "", "Config/music.k: not found in the resource roots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Tables loaded in the previous round would otherwise stay in memory while the next broken
    // file is tried.
    game::SettingsManager::ClearAll();
    // Run again by hand for each case, which puts all eight good tables back before one of them is
    // spoiled.
    SetUp();
    events_.clear();
    if (c.content.empty()) {
      std::filesystem::remove(root_ / "Config" / c.file);
    } else {
      Write(std::string("Config/") + c.file, c.content);
    }
    // Success and failure go into the same list, so a success reported after the failure would
    // show up as a second entry.
    struct Watch : game::INeedResource {
      std::vector<std::string>* events;
      void OnLoaded(game::IResLoadMsg& m) override { events->push_back("ok " + m.URL()); }
      void OnError(game::IResLoadMsg& m) override { events->push_back(m.URL() + " | " + m.Error()); }
    };
    auto w = std::make_shared<Watch>();
    w->events = &events_;
    ResManager::Inst()->GetRes("Config", ResLoadType::Config, w);
    // ASSERT, because the lines below read events_[0].
    ASSERT_EQ(events_.size(), 1U) << "one failure, no success after it";
    EXPECT_THAT(events_[0], StartsWith(std::string(c.table_class) + " | "));
    EXPECT_THAT(events_[0], HasSubstr(c.error));
    EXPECT_EQ(game::ResLoadMsgManager::Inst()->LoadingCount(), 0);
    // The message itself must be gone as well as the count: one left behind under this name could
    // be found by the next request.
    EXPECT_EQ(game::ResLoadMsgManager::Inst()->FindLoadMsg(ResLoadType::Config, "Config"), nullptr);
    Write(std::string("Config/") + c.file, ReadShipped(c.file));
  }
}

TEST_F(ResConfigTest, TheQueuedLoaderReportsTheFailureAndStaysBusyUntilStopped) {
  Write("Config/enemy.k", HeaderOf("enemy.k") + "abc\n");
  auto& queue = *game::ResQueueLoadManager::Inst();
  std::vector<game::VOResLoadInfo> errors;
  int progress = 0;
  int complete = 0;
  const std::vector<game::VOResLoadInfo> list = {{ResLoadType::Config, "Config", {}}};
  queue.Load(
      list, [&] { ++complete; }, [&](const game::VOResLoadInfo& i) { errors.push_back(i); },
      [&](const game::VOResLoadInfo&) { ++progress; });
  // No frame is stepped before this check, so the failure has to arrive inside Load.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].URL, "Config");
  EXPECT_THAT(errors[0].Error, HasSubstr("enemy.k:3: "));
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(complete, 0);
  EXPECT_TRUE(queue.IsLoading());

  // While the queue is busy, Load and Unload are both refused with one log line each, hence the 2.
  // The refused Load drops its callbacks too: complete reaches only 1 at the end.
  queue.Load(list, [&] { ++complete; }, {}, {});
  queue.Unload(list);
  EXPECT_EQ(LogCount("ResQueueLoadManager is busy!"), 2);

  // Stop is what frees the queue after a failure; without it the Load below would be refused as
  // busy.
  queue.Stop();
  Write("Config/enemy.k", ReadShipped("enemy.k"));
  queue.Load(
      list, [&] { ++complete; }, {}, [&](const game::VOResLoadInfo&) { ++progress; });
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(complete, 1) << "a synchronous list ends inside Load";
  EXPECT_FALSE(queue.IsLoading());
}

TEST_F(ResConfigTest, ToolsLoadTheTablesFromOneContentFolder) {
  std::string error;
  EXPECT_TRUE(game::LoadConfigThroughResources(eng::Paths::DefaultContentPath(), &error)) << error;
  EXPECT_EQ(LogCount("Reload settings: "), 8);

  Write("Config/stage.k", HeaderOf("stage.k") + "x\n");
  EXPECT_FALSE(game::LoadConfigThroughResources(root_, &error));
  EXPECT_THAT(error, HasSubstr("stage.k:3: "));
  // The roots are back to what they were.
  EXPECT_EQ(game::ResAssets::Inst()->Roots().SearchOrder(), std::vector<std::filesystem::path>{root_});

  // A folder of tables named anything is loaded as a root of its own; a table in it that is a
  // link leading out of it is refused, not read.
  const std::filesystem::path tables = root_ / "designer" / "tables";
  // The tables lie directly in this folder, with no "Config" level above them, unlike the content
  // folders loaded so far.
  std::filesystem::create_directories(tables);
  for (const auto& entry : std::filesystem::directory_iterator(eng::Paths::DefaultContentPath() / "Config")) {
    std::filesystem::copy_file(entry.path(), tables / entry.path().filename());
  }
  // Forgets the lines logged by the loads above, so that 8 counts this load alone.
  ClearLog();
  EXPECT_TRUE(game::LoadConfigFolderThroughResources(tables, &error)) << error;
  EXPECT_EQ(LogCount("Reload settings: "), 8);
  // The copy has to go first, because create_symlink fails when the name exists. The link points
  // at a good table, so the refusal comes from where it leads and not from its contents.
  std::filesystem::remove(tables / "music.k");
  std::filesystem::create_symlink(eng::Paths::DefaultContentPath() / "Config" / "music.k",
                                  tables / "music.k");
  EXPECT_FALSE(game::LoadConfigFolderThroughResources(tables, &error));
  EXPECT_THAT(error, HasSubstr("music.k is a link that leads outside the resource roots; refused"));
  EXPECT_EQ(game::ResAssets::Inst()->Roots().SearchOrder(), std::vector<std::filesystem::path>{root_});
}

}  // namespace
