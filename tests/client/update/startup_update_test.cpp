// The hot update at start-up: with an update root the Load state checks, fetches the changed
// files with progress on the loading page, and the Lobby plays with them; an unreachable root
// reaches the Lobby with what is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "app_settings/global_settings.h"
#include "client/audio/audio_type.h"
#include "client/core/callback.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/ui/views/vo_loading_update_info.h"
#include "client/update/update_files.h"
#include "client/update/update_path_mapper.h"
#include "client/update/version_setting.h"
#include "engine/audio/audio_system.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/ui/ui_config.h"
#include "tests/client/update/update_test_support.h"

namespace game::test {
namespace {

namespace fs = std::filesystem;

// Boots the real client content against an in-process update server and checks what the Lobby ends
// up playing with. BootToLobby subscribes to the loading page's messages, then steps the client
// until the Lobby state or a time limit, collecting texts and percentages on the way. One test
// serves an index with a single changed table, the other points the client at a port that does not
// answer. Each test builds its UpdateBed first and then sets the paths or the root it needs,
// because the bed's constructor overwrites them.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StartupUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Replaces the sound device for the whole process, which is why TearDown sets the factory back
    // to empty.
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
    // The real shipped content: the loading page, the common package and the tables.
    eng::Paths::SetContentPath(PARAPET_CONTENT_DIR);
  }
  void TearDown() override {
    RemoveUpdatePathMapper();
    eng::AudioSystem::SetDefaultDeviceFactory({});
    eng::ui::UIConfig::Reset();
  }
  // Boots the client and runs until the Lobby (bounded by wall-clock time); false when it never came.
  bool BootToLobby(UpdateBed& bed, double seconds) {
    // The subscription comes before Boot, so that the first progress message is not missed.
    MsgCenter::A(TypeMsgIds::LOADING_UI_UPDATE, this, CallbackId::Token(this, 1),
                 [this](const VOLoadingUpdateInfo& info) {
                   updates.push_back(info.content);
                   percents.push_back(info.percent);
                 });
    bed.harness().Boot();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      bed.harness().Step();
      if (GameManager::Inst()->CurrentType() == TypeStateGame::Lobby) { return true; }
      // A short pause between steps leaves processor time for the server, which answers from its
      // own threads.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // Reached only on a timeout; the client's log is printed because the false result alone says
    // nothing about where the start-up stuck.
    for (const auto& line : bed.harness().LogLines()) { std::cerr << "  log: " << line.text << "\n"; }
    return false;
  }
  std::vector<std::string> updates;
  std::vector<int> percents;
};

TEST_F(StartupUpdateTest, AnUpdatedTableIsWhatTheLobbyPlaysWith) {
  UpdateBed bed;
  // Repeats the call from SetUp, since constructing the bed has just moved the content path to an
  // empty temporary folder.
  eng::Paths::SetContentPath(PARAPET_CONTENT_DIR);
  // The server's index: the shipped one, with global.k changed (shoot_ui_hide_time 1.5 -> 2.25).
  std::string table = Slurp(fs::path(PARAPET_CONTENT_DIR) / "Config/global.k");
  // The newline and tabs make sure that row 1's whole value is matched, not some other 1.5. If the
  // shipped table changes, the assertion below stops the test instead of letting it run on
  // unchanged data.
  const size_t at = table.find("\n1\t1.5\t");
  ASSERT_NE(at, std::string::npos);
  table.replace(at, 7, "\n1\t2.25\t");
  pugi::xml_document index;
  ASSERT_TRUE(update_files::LoadXml(fs::path(PARAPET_CONTENT_DIR) / "res_index.xml", index, nullptr));
  // Only this entry gets a new hash and size. The others still match the installed files, so they
  // need no download and are not served.
  for (pugi::xml_node res : index.child("Root").child("Resources").children("Res")) {
    if (std::string(res.attribute("file").value()) == "Config/global.k") {
      res.attribute("md5") = UpdateBed::Md5(table).c_str();
      res.attribute("size") = std::to_string(table.size()).c_str();
    }
  }
  std::ostringstream text;
  index.save(text);
  bed.Serve("/res_index.xml", text.str());
  // A changed file is requested under its name plus "_" and its MD5, so the served path must be
  // built from the same bytes as the index entry.
  bed.Serve("/Config/global.k_" + UpdateBed::Md5(table), table);
  bed.ServeVersion("1.0", "1.1");

  ASSERT_TRUE(BootToLobby(bed, 30));
  bool progress = false;
  for (const std::string& u : updates) { progress |= u.find("Config/global.k") != std::string::npos; }
  EXPECT_TRUE(progress) << ::testing::PrintToString(updates);
  // Equal neighbours count as sorted, so the percentage may stand still but not drop.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
      << ::testing::PrintToString(percents);  // the bar never goes back
  EXPECT_FLOAT_EQ(AppSettings::GlobalSetting::shoot_ui_hide_time_(), 2.25F);
  // One downloaded file gives one mapping from an installed path to its new copy.
  EXPECT_EQ(UpdatePathMapperSize(), 1U);
  // The installed table must not have been rewritten; the new value lives in the downloaded copy.
  EXPECT_EQ(Slurp(fs::path(PARAPET_CONTENT_DIR) / "Config/global.k").find("\n1\t2.25\t"), std::string::npos);
}

TEST_F(StartupUpdateTest, AnUnreachableRootReachesTheLobbyWithWhatIsInstalled) {
  UpdateBed bed;
  eng::Paths::SetContentPath(PARAPET_CONTENT_DIR);
  // Replaces the root that the bed's constructor set to its running server, so the version check
  // cannot connect.
  eng::ConfigStore::Process().Set(VersionSetting::kUpdateRootKey,
                                  "http://127.0.0.1:" + std::to_string(eng::test::ClosedPort()));
  ASSERT_TRUE(BootToLobby(bed, 30));
  EXPECT_TRUE(bed.harness().LogContains("update check failed: playing with what is installed"));
  // 1.5 is the value in the shipped table, so the Lobby plays with the installed content.
  EXPECT_FLOAT_EQ(AppSettings::GlobalSetting::shoot_ui_hide_time_(), 1.5F);
}

}  // namespace
}  // namespace game::test
