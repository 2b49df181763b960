// The local player record and its save: first start, loads of good, damaged and outdated
// files, damaged files moved aside before the first write, one write per frame, writes on the
// writer thread, a round trip through a fresh client, the gold credit and save messages, and
// the stage advance.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app_settings/global_self_settings.h"
#include "app_settings/stage_settings.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/player/player_manager.h"
#include "client/player/proxy_player.h"
#include "client/player/save_file.h"
#include "client/player/vo_player.h"
#include "player_test_support.h"
#include "tests/support/engine_fixture.h"

namespace {

using game::MsgArgs;
using game::MsgCenter;
using game::PlayerManager;
using game::ProxyPlayer;
using game::TypeMsgIds;
using game::VOPlayer;
using player_test::Bytes;
using player_test::ReadBytes;
using player_test::WriteBytes;

class ProxyPlayerTest : public player_test::PlayerTest {
 protected:
  static int StartGold() { return AppSettings::GlobalSelfSetting::start_gold_(); }
  static VOPlayer* Record() { return ProxyPlayer::Inst()->VOPlayer(); }
  static std::filesystem::path Damaged() {
    return SaveFile::WithSuffix(ProxyPlayer::SAVE_FILE_PATH(), SaveFile::kDamagedSuffix);
  }
  static Bytes Encoded(int stage, int gold, bool mute = false, std::string name = "") {
    VOPlayer p;
    p.name = std::move(name);
    p.levelInfo.SetValue(std::make_shared<game::VOLevel>(stage));
    p.gold.SetValue(gold);
    p.isMute.SetValue(mute);
    return ProxyPlayer::EncodeSave(p);
  }
  static void ExpectNewRecord(const VOPlayer& p) {
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.playerID, 0);
    EXPECT_FALSE(p.isMute.Value());
    EXPECT_EQ(p.levelInfo.Value()->settingId, 1);
    EXPECT_EQ(p.gold.Value(), StartGold());
  }
  using SaveFile = game::SaveFile;
};

TEST_F(ProxyPlayerTest, FirstStartCreatesTheFolderAndANewRecordWithoutASave) {
  ASSERT_FALSE(std::filesystem::exists(ProxyPlayer::SAVE_DIRE_PATH()));
  EXPECT_EQ(ProxyPlayer::SAVE_FILE_PATH(), eng::Paths::PersistentDataPath() / "bin" / "LocalPlayerSave.bin");
  ASSERT_GT(StartGold(), 0);  // the shipped table's value, so a zero default cannot pass

  ExpectNewRecord(*Record());
  EXPECT_TRUE(std::filesystem::is_directory(ProxyPlayer::SAVE_DIRE_PATH()));
  EXPECT_FALSE(ProxyPlayer::HasLocalPlayer());
  EXPECT_EQ(log_.Errors(), 0);

  // With no engine running, the module's binding writes the record at once.
  PlayerManager::Inst();
  EXPECT_TRUE(PlayerManager::Inst()->isInit);
  EXPECT_TRUE(ProxyPlayer::HasLocalPlayer());
  EXPECT_TRUE(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->Equals(*Record()));
}

TEST_F(ProxyPlayerTest, SavedRecordComesBackInAFreshClient) {
  {
    eng::test::EngineFixture engine;
    PlayerManager::Inst();
    MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{30});
    Record()->isMute.SetValue(true);
    Record()->name = "Ada";
    Record()->PassCurLevel();  // in place, without a notification
    engine.Step();
    Restart();
  }
  VOPlayer* back = Record();
  EXPECT_EQ(back->gold.Value(), StartGold() + 30);
  EXPECT_EQ(back->levelInfo.Value()->settingId, 2);
  EXPECT_TRUE(back->isMute.Value());
  EXPECT_EQ(back->name, "Ada");
  EXPECT_EQ(log_.Errors(), 0);

  ProxyPlayer::Inst()->ClearLocalPlayer();
  EXPECT_FALSE(ProxyPlayer::HasLocalPlayer());
  EXPECT_EQ(log_.Count("Player Local Data Cleared!"), 1);
  Restart();
  ExpectNewRecord(*Record());
}

TEST_F(ProxyPlayerTest, ChangesWithinOneFrameWriteTheFileOnceAtItsEnd) {
  eng::test::EngineFixture engine;
  PlayerManager::Inst();  // binding: three save requests
  ProxyPlayer* proxy = ProxyPlayer::Inst();
  MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{5});
  MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{7});
  Record()->isMute.SetValue(true);
  EXPECT_TRUE(proxy->SavePending());
  EXPECT_FALSE(ProxyPlayer::HasLocalPlayer());  // nothing written before the frame ends

  engine.Step();
  EXPECT_EQ(proxy->SaveWriteCount(), 1);
  EXPECT_FALSE(proxy->SavePending());
  engine.Step(3);
  EXPECT_EQ(proxy->SaveWriteCount(), 1);  // no change, no write

  // The save request message asks too, and clears the module's flag.
  PlayerManager::Inst()->NeedSaving.SetValue(true);
  MsgCenter::N(TypeMsgIds::PLAYER_SAVE_DATA);
  EXPECT_FALSE(PlayerManager::Inst()->NeedSaving.Value());
  EXPECT_TRUE(proxy->SavePending());
  engine.Step();
  EXPECT_EQ(proxy->SaveWriteCount(), 2);
  const auto saved = ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save");
  EXPECT_EQ(saved->gold.Value(), StartGold() + 12);
  EXPECT_TRUE(saved->isMute.Value());

  // A change after the last frame is written when the proxy goes.
  Record()->gold.SetValue(1);
  Restart();
  EXPECT_EQ(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->gold.Value(), 1);
}

// Frames hand their changes to the writer thread and never write themselves: with a long
// write delay nothing is on disk after many changed frames, the burst is written once, and
// what reads the save (the counters, HasLocalPlayer, a fresh client) waits for that write.
// A clear drops bytes still queued, so the file does not come back behind it.
TEST_F(ProxyPlayerTest, FramesHandABurstOfChangesToTheWriterWhichWritesItOnce) {
  struct DelayGuard {
    explicit DelayGuard(double s) { ProxyPlayer::SetWriteDelaySeconds(s); }
    ~DelayGuard() { ProxyPlayer::SetWriteDelaySeconds(ProxyPlayer::kWriteDelaySeconds); }
  } delay(3600.0);
  const auto on_disk = [] { return std::filesystem::exists(ProxyPlayer::SAVE_FILE_PATH()); };
  {
    eng::test::EngineFixture engine;
    PlayerManager::Inst();
    ProxyPlayer* proxy = ProxyPlayer::Inst();
    for (int i = 0; i < 5; ++i) {
      MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{10});
      engine.Step();
    }
    EXPECT_FALSE(on_disk()) << "a frame wrote the save itself";
    EXPECT_EQ(proxy->SaveWriteCount(), 1);
    EXPECT_EQ(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->gold.Value(),
              StartGold() + 50);

    Record()->gold.SetValue(3);
    engine.Step();
    EXPECT_TRUE(ProxyPlayer::HasLocalPlayer());
    EXPECT_EQ(proxy->SaveWriteCount(), 2);
    EXPECT_EQ(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->gold.Value(), 3);

    Record()->gold.SetValue(4);
    engine.Step();
    Restart();  // exit writes the queued bytes without waiting for the delay
  }
  EXPECT_EQ(Record()->gold.Value(), 4);

  {
    eng::test::EngineFixture engine;
    PlayerManager::Inst();
    Record()->gold.SetValue(5);
    engine.Step();
    ProxyPlayer::Inst()->ClearLocalPlayer();
    EXPECT_FALSE(ProxyPlayer::Inst()->SavePending());
    Restart();
  }
  EXPECT_FALSE(on_disk()) << "a queued write came back after the clear";
  EXPECT_EQ(log_.Errors(), 0);
}

// A failed write used to drop the save until the next change. The save folder is made
// read-only (and, for a user whom permissions do not stop, the temporary file's name is taken
// by a folder): the save stays pending, is tried again after 1 s, then 2 s, and goes through
// once the folder is writable; a save still failing at exit is tried once more then.
TEST_F(ProxyPlayerTest, AFailedSaveStaysPendingAndIsRetriedWithBackOffAndAtExit) {
  const std::filesystem::path dir = ProxyPlayer::SAVE_DIRE_PATH();
  const std::filesystem::path blocker =
      SaveFile::WithSuffix(ProxyPlayer::SAVE_FILE_PATH(), SaveFile::kTempSuffix);
  const auto set_writable = [&](bool writable) {
    if (writable) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      std::filesystem::remove(blocker);
    } else {
      std::filesystem::create_directories(blocker);
      std::filesystem::permissions(dir,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
  };
  {
    eng::test::EngineFixture engine;  // 1/60 s per frame
    PlayerManager::Inst();
    ProxyPlayer* proxy = ProxyPlayer::Inst();
    set_writable(false);
    Record()->gold.SetValue(77);
    engine.Step();
    EXPECT_TRUE(proxy->SavePending());
    EXPECT_EQ(proxy->SaveFailureCount(), 1);
    EXPECT_EQ(log_.Count("trying again in 1 s"), 1);
    engine.Step(50);  // under 1 s: no second try yet
    EXPECT_EQ(proxy->SaveFailureCount(), 1);
    engine.Step(15);
    EXPECT_EQ(proxy->SaveFailureCount(), 2);
    EXPECT_EQ(log_.Count("trying again in 2 s"), 1);

    set_writable(true);
    engine.Step(100);  // under 2 s since the second try
    EXPECT_TRUE(proxy->SavePending());
    EXPECT_EQ(proxy->SaveWriteCount(), 0);
    engine.Step(30);
    EXPECT_FALSE(proxy->SavePending());
    EXPECT_EQ(proxy->SaveWriteCount(), 1);
    EXPECT_EQ(proxy->SaveFailureCount(), 0);
    EXPECT_EQ(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->gold.Value(), 77);

    // Failing again just before the end: the exit writes it.
    set_writable(false);
    Record()->gold.SetValue(78);
    engine.Step();
    EXPECT_TRUE(proxy->SavePending());
    set_writable(true);
    Restart();
  }
  EXPECT_EQ(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->gold.Value(), 78);
}

TEST_F(ProxyPlayerTest, GoldMessagesAddUpAndNotifyEachTime) {
  PlayerManager::Inst();
  std::vector<int> seen;
  auto sub = Record()->gold.Subscribe([&](const int& v) { seen.push_back(v); });
  MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{5});
  MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{7});
  EXPECT_EQ(seen, (std::vector<int>{StartGold(), StartGold() + 5, StartGold() + 12}));
  sub->Dispose();

  // Far credits stop at the ends of the range instead of wrapping around.
  struct Case {
    int gold, value, expected;
  };
  for (const Case& c :
       {Case{1, 2, 3}, Case{INT_MAX - 1, 5, INT_MAX}, Case{INT_MIN + 1, -5, INT_MIN}, Case{5, -7, -2}}) {
    EXPECT_EQ(PlayerManager::AddGold(c.gold, c.value), c.expected) << c.gold << " + " << c.value;
  }
}

// Files that are not a good save: each gives a new record and an error naming the file; the
// first save moves the bytes aside to LocalPlayerSave.bin.damaged before writing.
TEST_F(ProxyPlayerTest, DamagedSavesGiveANewRecordAndAreKeptAsideOnTheFirstSave) {
  const Bytes good = Encoded(5, 900);
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x10;
  Bytes newer = good;
  newer[4] = 2;  // version 2 and a checksum that no longer matches: refused either way
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"random",
       {0x13, 0x37, 0xBE, 0xEF, 0x00, 0xFF, 0x42, 0x42, 0x42, 0x42, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
        0x77}},
      {"empty", {}},
      {"flipped", flipped},
      {"other kind", SaveFile::Wrap("PPKV", 1, Bytes{0, 0, 0, 0})},
      {"newer", game::SaveFile::Wrap("PPSV", 3, Bytes(good.begin() + 12, good.end() - 4))},
  };
  for (const auto& [label, bytes] : cases) {
    SCOPED_TRACE(label);
    Restart();
    std::filesystem::remove(Damaged());
    WriteBytes(ProxyPlayer::SAVE_FILE_PATH(), bytes);
    log_.Clear();

    ExpectNewRecord(*Record());
    EXPECT_EQ(log_.Errors("LocalPlayerSave.bin"), 1);
    EXPECT_EQ(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), bytes);  // untouched until a save

    PlayerManager::Inst();  // binding asks for the first save; no engine: written at once
    EXPECT_EQ(ReadBytes(Damaged()), bytes);
    EXPECT_TRUE(ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->Equals(*Record()));
    // Later saves leave the kept bytes alone.
    Record()->gold.SetValue(78);
    EXPECT_EQ(ReadBytes(Damaged()), bytes);
  }
}

TEST_F(ProxyPlayerTest, ASaveCutAtAnyByteLoadsAsANewRecordWithoutHarm) {
  const Bytes good = Encoded(4, 500, true, "Ada");
  for (std::size_t n = 0; n < good.size(); ++n) {
    Restart();
    WriteBytes(ProxyPlayer::SAVE_FILE_PATH(),
               Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    SCOPED_TRACE(n);
    ExpectNewRecord(*Record());
  }
  Restart();
  WriteBytes(ProxyPlayer::SAVE_FILE_PATH(), good);
  EXPECT_EQ(Record()->gold.Value(), 500);
}

TEST_F(ProxyPlayerTest, ALeftoverTempFileFromACrashNeverHurtsTheSave) {
  PlayerManager::Inst();
  Record()->gold.SetValue(321);
  Restart();
  // A crash during the next write left a half-written temp file beside the good save.
  const auto temp = SaveFile::WithSuffix(ProxyPlayer::SAVE_FILE_PATH(), SaveFile::kTempSuffix);
  const Bytes good = ReadBytes(ProxyPlayer::SAVE_FILE_PATH());
  WriteBytes(temp, Bytes(good.begin(), good.begin() + 9));

  PlayerManager::Inst();
  EXPECT_EQ(Record()->gold.Value(), 321);
  Record()->gold.SetValue(322);
  EXPECT_FALSE(std::filesystem::exists(temp));
  Restart();
  EXPECT_EQ(Record()->gold.Value(), 322);
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(ProxyPlayerTest, AStageTheTableNoLongerHasFallsBackToTheFirstStage) {
  WriteBytes(ProxyPlayer::SAVE_FILE_PATH(), Encoded(99, 250));
  EXPECT_EQ(Record()->levelInfo.Value()->settingId, AppSettings::StageSettings::GetIds().front());
  EXPECT_EQ(Record()->gold.Value(), 250);  // the rest of the record is kept
  EXPECT_EQ(log_.Count("stage 99 is not in the stage table"), 1);
  EXPECT_EQ(log_.Errors(), 0);
}

TEST_F(ProxyPlayerTest, PassCurLevelStepsThroughTheStageTableInPlace) {
  ASSERT_EQ(AppSettings::StageSettings::GetIds().back(), 10);
  VOPlayer* p = Record();
  int notified = 0;
  auto sub = p->levelInfo.Subscribe([&](const std::shared_ptr<game::VOLevel>&) { ++notified; });
  const auto level = p->levelInfo.Value();
  for (auto [from, to] : {std::pair{1, 2}, {9, 10}, {10, 1}}) {
    level->settingId = from;
    p->PassCurLevel();
    EXPECT_EQ(level->settingId, to) << "from " << from;
  }
  EXPECT_EQ(p->levelInfo.Value(), level);
  EXPECT_EQ(notified, 1);  // only the value handed over at subscription
  sub->Dispose();

  // A bound record saves the in-place change.
  PlayerManager::Inst();
  p->PassCurLevel();
  EXPECT_EQ(
      ProxyPlayer::DecodeSave(ReadBytes(ProxyPlayer::SAVE_FILE_PATH()), "save")->levelInfo.Value()->settingId,
      2);
}

TEST_F(ProxyPlayerTest, PassCurLevelFollowsATableWithGapsAndNeverLandsOutsideIt) {
  // The shipped header with stages 1, 3 and 7 only.
  const std::string shipped = [] {
    std::ifstream in(eng::Paths::DefaultContentPath() / "Config" / "stage.k");
    std::string line, header;
    for (int i = 0; i < 2 && std::getline(in, line); ++i) { header += line + "\n"; }
    return header;
  }();
  AppSettings::StageSettings::Shared().ReloadAllWithString(shipped + "1\ta\n3\tb\n7\tc\n");
  ASSERT_EQ(AppSettings::StageSettings::GetIds(), (std::vector<int>{1, 3, 7}));
  VOPlayer* p = Record();
  for (auto [from, to] : {std::pair{1, 3}, {3, 7}, {7, 1}, {5, 1}}) {
    p->levelInfo.Value()->settingId = from;
    p->PassCurLevel();
    EXPECT_EQ(p->levelInfo.Value()->settingId, to) << "from " << from;
  }
}

}  // namespace
