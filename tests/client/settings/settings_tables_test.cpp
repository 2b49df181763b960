// The loading rules of the settings tables: strict and tolerant duplicate keys, reloads in
// place, parse errors that leave the table as it was, the reload count, callbacks and log line,
// lookups, the row-1 accessors and the manager's list and folder load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_settings/app_settings.h"
#include "client/settings/settings_manager.h"
#include "engine/rx/reactive_property.h"
#include "settings_test_support.h"

namespace {

using namespace AppSettings;
using game::SettingsManager;
using settings_test::SettingsTest;
using settings_test::WriteText;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string kMusicHeader = "id\tmusic\nint\tstring\n";

class SettingsTablesTest : public SettingsTest {};

TEST_F(SettingsTablesTest, TolerantReloadKeepsRowObjectsAndCountsLoads) {
  int callbacks = 0;
  MusicSettings::OnReload.push_back([&] {
    ++callbacks;
    EXPECT_EQ(MusicSettings::ReloadCount, callbacks - 1);  // callbacks run before the count grows
  });
  auto& table = MusicSettings::Shared();
  table.ReloadAllWithString(kMusicHeader + "1\tlobby\n2\tclick\n2\tclick2\n");
  EXPECT_EQ(MusicSettings::ReloadCount, 1);
  EXPECT_EQ(table.Count(), 2);
  MusicSetting* two = MusicSettings::Get(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->music, "click2");  // the later duplicate wins
  EXPECT_EQ(log_.Count("Reload settings: MusicSettings, Row Count: 2, Reload Count: 1"), 1);

  // A key that left the file stays; a new key is added after the old ones; held rows update.
  table.ReloadAllWithString(kMusicHeader + "2\tbeep\n9\tnew\n");
  EXPECT_EQ(MusicSettings::Get(2), two);
  EXPECT_EQ(two->music, "beep");
  EXPECT_EQ(two->SourceRow().Line(), 3);
  ASSERT_NE(MusicSettings::Get(1), nullptr);
  EXPECT_EQ(MusicSettings::Get(1)->music, "lobby");
  EXPECT_THAT(MusicSettings::GetIds(), ElementsAre(1, 2, 9));
  EXPECT_EQ(MusicSettings::ReloadCount, 2);
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(log_.Count("Reload settings: MusicSettings, Row Count: 3, Reload Count: 2"), 1);
  EXPECT_EQ(MusicSettings::Get(5), nullptr);
}

TEST_F(SettingsTablesTest, FirstLookupLoadsStrictlyAndReportsDuplicateKeys) {
  WriteText(dir_.path() / "music.k", kMusicHeader + "1\ta\n7\tb\n1\tc\n");
  SettingsManager::SetConfigDir(dir_.path());
  // Strict: the lazy load stops at the duplicate, logs the error once, and answers from what it read.
  EXPECT_EQ(MusicSettings::Get(1)->music, "a");
  EXPECT_EQ(MusicSettings::Get(7)->music, "b");
  EXPECT_EQ(MusicSettings::ReloadCount, 0);
  EXPECT_EQ(log_.Count("DuplicateKey, Class: MusicSettings, File: music.k, Key: 1"), 1);
  EXPECT_EQ(log_.Count("music.k:5:"), 1);
  EXPECT_EQ(log_.Count("Reload settings"), 0);

  // The tolerant load of the same file succeeds; the rows read before are updated in place.
  MusicSetting* one = MusicSettings::Get(1);
  MusicSettings::Shared().ReloadAll();
  EXPECT_EQ(MusicSettings::ReloadCount, 1);
  EXPECT_EQ(MusicSettings::Get(1), one);
  EXPECT_EQ(one->music, "c");
}

// A table read on first use, before the Config load named a folder, read <content>/Config
// directly and a failed first load was never tried again. It is looked up in the resource
// roots (package, then persistent), a failure is logged once per cause, and the next access
// tries again, so a table that arrives later is found.
TEST_F(SettingsTablesTest, FirstUseLooksInTheResourceRootsAndRetriesAfterAFailure) {
  const std::filesystem::path package = dir_.path() / "package";
  const std::filesystem::path persistent = dir_.path() / "persistent";
  std::filesystem::create_directories(package);
  SettingsManager::SetRootsSource([&] {
    eng::ResourceRoots roots;
    roots.Add(package, eng::RootKind::Package);
    roots.Add(persistent, eng::RootKind::Persistent);
    return roots;
  });
  EXPECT_EQ(MusicSettings::Get(1), nullptr);
  EXPECT_EQ(MusicSettings::Get(1), nullptr);
  EXPECT_EQ(
      log_.Count("Load settings failed: MusicSettings: Config/music.k: not found in the resource roots (" +
                 package.string() + ", " + persistent.string() + ")"),
      1);

  std::filesystem::create_directories(persistent / "Config");
  WriteText(persistent / "Config" / "music.k", kMusicHeader + "1\tdownloaded\n");
  ASSERT_NE(MusicSettings::Get(1), nullptr);
  EXPECT_EQ(MusicSettings::Get(1)->music, "downloaded");
  EXPECT_EQ(MusicSettings::ReloadCount, 1);
  EXPECT_EQ(log_.Count("Load settings failed"), 1);
  SettingsManager::SetRootsSource({});

  // Once a folder is set, a table there that links out of it is refused too.
  const std::filesystem::path config = dir_.path() / "config";
  std::filesystem::create_directories(config);
  std::filesystem::create_symlink(persistent / "Config" / "music.k", config / "weapon.k");
  SettingsManager::SetConfigDir(config);
  EXPECT_EQ(WeaponSettings::Get(1), nullptr);
  EXPECT_EQ(log_.Count("weapon.k: a link that leads outside the config folder; refused"), 1);
}

TEST_F(SettingsTablesTest, StrictLoadAfterAFailedLoadDoesNotMistakeEarlierRowsForDuplicates) {
  WriteText(dir_.path() / "music.k", kMusicHeader + "1\ta\n7\tb\n");
  SettingsManager::SetConfigDir(dir_.path());
  EXPECT_THROW(MusicSettings::Shared().ReloadAllWithString(kMusicHeader + "1\ta\nx\tb\n"), eng::TableError);
  EXPECT_EQ(MusicSettings::ReloadCount, 0);
  ASSERT_NE(MusicSettings::Get(7), nullptr);  // the lazy strict load of the file
  EXPECT_EQ(MusicSettings::ReloadCount, 1);
  EXPECT_EQ(log_.Count("DuplicateKey"), 0);
}

TEST_F(SettingsTablesTest, BadCellStopsTheLoadAndLeavesRowsAsTheyWere) {
  const std::string header =
      "id\tenemy_prefab\tenemy_scale\thp\tweapon_id\tweapon_hang_point\tbeHitEffectPrefab\taction_arr\t"
      "is_action_loop\tatk_time\tdown_time\tidle_time\tmove_time\tmove_endPosArr\tkill_gold\n"
      "int\tstring\tfloat\tint\tint\tstring\tstring\tint[]\tint\tfloat[]\tfloat[]\tfloat[]\tfloat[]\tstring[]"
      "\tint\n";
  auto& table = EnemySettings::Shared();
  table.ReloadAllWithString(header + "1\tgrunt\t1\t60\t2\thand\tbeHit\t3,,4\t1\t\t2.5\t\t1\t1#2\t10\n");
  EnemySetting* grunt = EnemySettings::Get(1);
  ASSERT_NE(grunt, nullptr);
  EXPECT_THAT(grunt->action_arr, ElementsAre(3, 0, 4));
  EXPECT_THAT(grunt->atk_time, ElementsAre(0.0f));
  EXPECT_THAT(grunt->move_endPosArr, ElementsAre("1#2"));

  // Row 2 reads fine, row 1 changes hp and then fails on action_arr: row 1 keeps its old values.
  EXPECT_THAT(
      [&] {
        table.ReloadAllWithString(header + "2\tscout\t1\t45\t2\thand\tbeHit\t1\t0\t1\t\t\t\t\t15\n" +
                                  "1\tgrunt\t1\t99\t2\thand\tbeHit\t1,two\t1\t\t\t\t\t\t10\n");
      },
      testing::Throws<eng::TableError>(testing::AllOf(
          testing::Property(&eng::TableError::Line, 4), testing::Property(&eng::TableError::Column, 7),
          testing::Property(
              &eng::TableError::what,
              HasSubstr("enemy.k:4: column 7 \"action_arr\" (int[]): cannot read \"1,two\"")))));
  EXPECT_EQ(grunt->hp, 60);
  EXPECT_THAT(grunt->action_arr, ElementsAre(3, 0, 4));
  ASSERT_NE(EnemySettings::Get(2), nullptr);  // rows read before the error stay
  EXPECT_EQ(EnemySettings::ReloadCount, 1);
  EXPECT_EQ(log_.Count("Reload settings: EnemySettings"), 1);
}

TEST_F(SettingsTablesTest, AHeaderThatDoesNotMatchTheClassIsRejected) {
  EXPECT_THROW(MusicSettings::Shared().ReloadAllWithString("id\tsound\nint\tstring\n1\ta\n"),
               eng::TableError);
  EXPECT_THROW(MusicSettings::Shared().ReloadAllWithString("id\tmusic\nint\tint\n1\t2\n"), eng::TableError);
  EXPECT_EQ(MusicSettings::Shared().Count(), 0);
}

TEST_F(SettingsTablesTest, LookupsFollowFirstAddedOrder) {
  MusicSettings::Shared().ReloadAllWithString(kMusicHeader + "5\te\n1\ta\n3\tc\n");
  eng::rx::ReactiveProperty<int> key(3);
  EXPECT_EQ(MusicSettings::Get(key)->music, "c");
  key.SetValue(5);
  EXPECT_EQ(MusicSettings::Get(key)->music, "e");
  std::vector<std::string> walked;
  for (auto e = MusicSettings::GetEnumerator(); e.MoveNext();) { walked.push_back(e.Current()->music); }
  EXPECT_THAT(walked, ElementsAre("e", "a", "c"));
  std::vector<int> all;
  for (const MusicSetting* row : MusicSettings::GetAll()) { all.push_back(row->id); }
  EXPECT_THAT(all, ElementsAre(5, 1, 3));
  EXPECT_THAT(MusicSettings::GetIds(), ElementsAre(5, 1, 3));
}

TEST_F(SettingsTablesTest, RowOneAccessorsAnswerDefaultsAndLogOnceWhenRowOneIsMissing) {
  const std::string header =
      "id\tshoot_ui_hide_time\tenemy_blood_showTime\tplay_hit_empty_effect_"
      "prefab\tplayerEffectDelayShowTime\t"
      "gold_prefab_name\nint\tfloat\tfloat\tstring\tfloat\tstring\n";
  GlobalSettings::Shared().ReloadAllWithString(header + "2\t9\t9\tx\t9\ty\n");
  EXPECT_EQ(GlobalSetting::shoot_ui_hide_time_(), 0.0f);
  EXPECT_EQ(GlobalSetting::gold_prefab_name_(), "");
  EXPECT_EQ(log_.Count("GlobalSettings has no row 1"), 1);

  GlobalSettings::Shared().ReloadAllWithString(header + "1\t1.5\t3\thitEmpty\t80\tcoin\n");
  EXPECT_EQ(GlobalSetting::shoot_ui_hide_time_(), 1.5f);
  EXPECT_EQ(GlobalSetting::play_hit_empty_effect_prefab_(), "hitEmpty");
  EXPECT_EQ(GlobalSetting::gold_prefab_name_(), "coin");
}

TEST_F(SettingsTablesTest, ManagerListOrderAndReloadOfLoadedTablesOnly) {
  std::vector<std::string> names;
  for (const auto* table : SettingsManager::SettingsList()) { names.emplace_back(table->Name()); }
  EXPECT_THAT(names, ElementsAre("BulletSettings", "EnemySettings", "ExplosiveSettings", "GlobalSettings",
                                 "GlobalSelfSettings", "MusicSettings", "StageSettings", "WeaponSettings"));

  WriteText(dir_.path() / "music.k", kMusicHeader + "1\ta\n");
  SettingsManager::SetConfigDir(dir_.path());
  MusicSettings::Shared().ReloadAll();
  SettingsManager::AllSettingsReload();  // the other tables were never loaded: no file is needed
  EXPECT_EQ(MusicSettings::ReloadCount, 2);
  EXPECT_EQ(BulletSettings::ReloadCount, 0);
  EXPECT_EQ(BulletSettings::Shared().Count(), 0);
}

TEST_F(SettingsTablesTest, LoadAllReadsTheShippedTables) {
  const auto result = SettingsManager::LoadAll(settings_test::ShippedConfigDir());
  ASSERT_TRUE(result.Ok()) << result.problems[0].ToString();
  for (const auto* table : SettingsManager::SettingsList()) {
    EXPECT_GE(table->Count(), 1) << table->Name();
    EXPECT_EQ(table->LoadCount(), 1) << table->Name();
  }
  const auto ids = StageSettings::GetIds();
  ASSERT_GE(ids.size(), 10u);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i], static_cast<int>(i) + 1);  // file order
  }
  EXPECT_GE(GlobalSelfSetting::hp_(), 1);
  // Column 3 of the bullet table is kept in the file but not read; bullet_scale is column 4.
  const BulletSetting* bullet = BulletSettings::Get(1);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(BulletSetting::Columns()[3].type, eng::TableColumnType::Skip);
  EXPECT_EQ(bullet->bullet_scale, bullet->SourceRow().GetFloat(4));
}

TEST_F(SettingsTablesTest, LoadAllReportsFileAndLineInsteadOfThrowing) {
  for (const auto& entry : std::filesystem::directory_iterator(settings_test::ShippedConfigDir())) {
    std::filesystem::copy_file(entry.path(), dir_.path() / entry.path().filename());
  }
  WriteText(dir_.path() / "music.k", kMusicHeader + "1\ta\n7\tb\nseven\tc\n");
  std::filesystem::remove(dir_.path() / "weapon.k");
  WriteText(dir_.path() / "global.k",
            "id\tshoot_ui_hide_time\tenemy_blood_showTime\tplay_hit_empty_effect_"
            "prefab\tplayerEffectDelayShowTime\t"
            "gold_prefab_name\nint\tfloat\tfloat\tstring\tfloat\tstring\n");

  const auto result = SettingsManager::LoadAll(dir_.path());
  ASSERT_EQ(result.problems.size(), 3u);
  EXPECT_THAT(result.problems[0].ToString(), HasSubstr("global.k: the table has no rows"));
  EXPECT_THAT(result.problems[1].ToString(),
              HasSubstr("music.k:5: column 0 \"id\" (int): cannot read \"seven\""));
  EXPECT_THAT(result.problems[2].ToString(), HasSubstr("weapon.k: no such table file"));
  EXPECT_EQ(result.problems[1].line, 5);
  EXPECT_GE(StageSettings::Shared().Count(), 10);  // the good tables still loaded
  EXPECT_EQ(log_.Count("Load settings failed"), 3);
}

}  // namespace
