// The save under SIGKILL: a child process saves the player record again and again, each save
// one gold more than the record it loaded, and is killed at a seeded random moment, 200 times,
// once saving at once (no engine) and once from frames, written by the writer thread without
// delay. After every kill the file reads back as a whole record (the old one or a new one) and
// the gold never goes back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "player_test_support.h"
#include "tests/support/engine_fixture.h"

namespace {

using game::ProxyPlayer;

class SaveCrashTest : public player_test::PlayerTest {};

void SayReady(int ready_fd) {
  const char byte = 1;
  (void)!::write(ready_fd, &byte, 1);
}

// The child: load, then save gold + 1 for ever, saying on ready_fd once the first save is
// through (so the kill lands among the saves, not in the start-up). Never returns.
[[noreturn]] void SaveForever(int ready_fd) {
  ProxyPlayer* proxy = ProxyPlayer::Inst();
  for (bool first = true;; first = false) {
    game::VOPlayer* record = proxy->VOPlayer();
    record->gold.SetValue(record->gold.Value() + 1);
    proxy->SaveLocalPlayer();  // no engine: written at once
    if (first) { SayReady(ready_fd); }
  }
}

// The same from frames: each frame's change is handed to the writer thread, which writes
// back to back (no delay), so the kill lands in its writes as well as in the frames.
[[noreturn]] void SaveEveryFrame(int ready_fd) {
  ProxyPlayer::SetWriteDelaySeconds(0);
  eng::test::EngineFixture engine;
  ProxyPlayer* proxy = ProxyPlayer::Inst();
  for (bool first = true;; first = false) {
    game::VOPlayer* record = proxy->VOPlayer();
    record->gold.SetValue(record->gold.Value() + 1);
    proxy->SaveLocalPlayer();
    engine.Step();
    if (first && proxy->SaveWriteCount() > 0) { SayReady(ready_fd); }
  }
}

TEST_F(SaveCrashTest, AKilledSaveLeavesTheOldOrTheNewRecordAndGoldNeverGoesBack) {
  for (auto [label, save] : {std::pair{"at once", &SaveForever}, {"from frames", &SaveEveryFrame}}) {
    SCOPED_TRACE(label);
    std::mt19937 rng(20261225);  // seeded: the same kill moments every run
    std::uniform_int_distribution<int> delay_us(0, 3000);
    int last_gold = -1;
    for (int round = 0; round < 200; ++round) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(ready[0]);
        save(ready[1]);
      }
      ::close(ready[1]);
      char byte = 0;
      ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "round " << round << ": the child never saved";
      ::close(ready[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
      ::kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

      ASSERT_TRUE(ProxyPlayer::HasLocalPlayer()) << "round " << round << ": the save file vanished";
      const auto bytes = player_test::ReadBytes(ProxyPlayer::SAVE_FILE_PATH());
      std::unique_ptr<game::VOPlayer> back;
      ASSERT_NO_THROW(back = ProxyPlayer::DecodeSave(bytes, "save")) << "round " << round;
      const int gold = back->gold.Value();
      ASSERT_GT(gold, last_gold) << "round " << round << ": gold went back (each child saved once at least)";
      last_gold = gold;
    }
  }
}

}  // namespace
