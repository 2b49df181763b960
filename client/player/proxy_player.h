// The data proxy of the local player: owns the one player record, loads it from the save file
// when created (or makes a new one) and writes it back. A save asked for while an engine runs
// is written once at the end of that frame, however many changes asked; with no engine it is
// written at once. A write that fails leaves the save pending and is tried again with back-off. A damaged save gives a new record and is moved aside before the first
// write, so its bytes are never overwritten. File layout: docs/save-format.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/singleton.h"
#include "client/player/vo_player.h"

namespace eng {
class Engine;
}

namespace game {

class ProxyPlayer : public SingletonProxy<ProxyPlayer> {
 public:
  static constexpr std::string_view SAVE_DATA_FILE_NAME = "LocalPlayerSave.bin";
  // Frame of the save file: magic and the newest payload version this client writes.
  static constexpr std::string_view kSaveMagic = "PPSV";
  static constexpr std::uint32_t kSaveVersion = game::VOPlayer::kRecordVersion;
  // A save is a few dozen bytes; anything far larger is not one of ours.
  static constexpr std::size_t kMaxSaveBytes = 1U << 20;

  // <persistent data folder>/bin/ and the file in it; follow eng::Paths when it changes.
  static std::filesystem::path SAVE_DIRE_PATH();
  static std::filesystem::path SAVE_FILE_PATH();
  // Scratch buffer the loader decodes from; empty between loads.
  static inline std::vector<std::uint8_t> copyStream;

  ProxyPlayer() = default;
  ProxyPlayer(const ProxyPlayer&) = delete;
  ProxyPlayer& operator=(const ProxyPlayer&) = delete;
  // Writes a save that is still pending, so the last frame's changes are kept.
  ~ProxyPlayer() override;

  // Loads the record (GetLocalPlayer).
  void OnCreate() override;

  // The record; owned here, lives until replaced or until the proxy goes.
  game::VOPlayer* VOPlayer() const { return player_.get(); }
  void SetVOPlayer(std::unique_ptr<game::VOPlayer> player);

  // Whether a save file exists; needs no proxy.
  static bool HasLocalPlayer();
  // Creates the save folder when missing, then reads the save into a new record and keeps it.
  // A missing file gives a new record; an unreadable or damaged one gives a new record, an
  // error naming the file and the problem, and the file is moved aside on the first save.
  // A stage the stage table no longer has becomes the table's first stage.
  game::VOPlayer* GetLocalPlayer();
  // A new record (stage 1, start_gold of the player settings, not muted), kept.
  game::VOPlayer* CreateNewVOPlayer();
  // Deletes the save file when it exists and drops a pending save.
  void ClearLocalPlayer();
  // Asks for a save of the record (see the top of the file for when it is written).
  void SaveLocalPlayer();
  // Writes a pending save now. False when the write failed (the error is logged): the save
  // stays pending and, while an engine runs, is tried again at the end of a frame after
  // 1 s, 2 s, 4 s ... (at most kMaxRetrySeconds) of real time, and at the latest when the
  // proxy goes at exit.
  bool FlushSave();
  // Once after a save that could not be read was replaced by a new record: the player's notice
  // (progress reset, where the old file is kept); empty otherwise and on later calls.
  std::string TakeResetNotice();
  // Back-off between tries of a failing save.
  static constexpr double kFirstRetrySeconds = 1.0;
  static constexpr double kMaxRetrySeconds = 60.0;
  // Writes that failed since the last one that went through.
  int SaveFailureCount() const { return failures_; }
  bool SavePending() const { return dirty_; }
  // Save files written by this proxy (diagnostics).
  int SaveWriteCount() const { return writes_; }

  // The whole file's bytes for a record, and back. Decode throws SaveFormatError naming what.
  static std::vector<std::uint8_t> EncodeSave(const game::VOPlayer& player);
  static std::unique_ptr<game::VOPlayer> DecodeSave(std::span<const std::uint8_t> bytes,
                                                    const std::string& what);

 private:
  void HookEndOfFrame(eng::Engine& engine);
  // Real time in seconds: the engine's when one runs (manual in headless runs and tests).
  static double Now();
  static double RetryDelaySeconds(int failures);
  void Unhook();

  std::unique_ptr<game::VOPlayer> player_;
  bool dirty_ = false;
  bool damaged_pending_ = false;  // the file on disk failed to load: move it aside before writing
  std::string reset_notice_;      // for the player, until TakeResetNotice
  int writes_ = 0;
  int failures_ = 0;
  double retry_at_ = 0;  // Now() from which the end-of-frame hook tries a failed save again
  eng::Engine* hooked_ = nullptr;  // the engine whose end of frame writes the pending save
  std::uint64_t hook_token_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // stale frame hooks check it
};

}  // namespace game
