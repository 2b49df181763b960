// The data proxy of the local player: owns the one player record, loads it from the save file
// when created (or makes a new one) and writes it back. A save asked for while an engine runs
// is encoded (a copy of the record) once at the end of that frame, however many changes
// asked, and handed to a writer thread, so no frame waits on the disk; with no engine it is
// written at once. Reads of the file and the save's counters wait for a write under way. A
// write that fails leaves the save pending and is tried again with back-off. A damaged save
// gives a new record and is moved aside before the first write, so its bytes are never
// overwritten. File layout: docs/save-format.md.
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

class SaveWriter;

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

  ProxyPlayer();  // out of line, where the writer's type is complete
  ProxyPlayer(const ProxyPlayer&) = delete;
  ProxyPlayer& operator=(const ProxyPlayer&) = delete;
  // Writes a save that is still pending, so the last frame's changes are kept.
  ~ProxyPlayer() override;

  // Loads the record (GetLocalPlayer).
  void OnCreate() override;

  // The record; owned here, lives until replaced or until the proxy goes.
  game::VOPlayer* VOPlayer() const { return player_.get(); }
  void SetVOPlayer(std::unique_ptr<game::VOPlayer> player);

  // Whether a save file exists (after a write under way); needs no proxy.
  static bool HasLocalPlayer();
  // Waits for a write under way, creates the save folder when missing, then reads the save
  // into a new record and keeps it. A missing file gives a new record; an unreadable or
  // damaged one gives a new record, an error naming the file and the problem, and the file is
  // moved aside on the first save. A stage the stage table no longer has becomes the table's
  // first stage.
  game::VOPlayer* GetLocalPlayer();
  // A new record (stage 1, start_gold of the player settings, not muted), kept.
  game::VOPlayer* CreateNewVOPlayer();
  // Deletes the save file when it exists and drops a pending save (a write under way ends
  // first).
  void ClearLocalPlayer();
  // Asks for a save of the record (see the top of the file for when it is written).
  void SaveLocalPlayer();
  // Writes a pending save now and waits for it (and for a write under way). False when the
  // write failed (the error is logged): the save stays pending and, while an engine runs, is
  // tried again at the end of a frame after 1 s, 2 s, 4 s ... (at most kMaxRetrySeconds) of
  // real time, and at the latest when the proxy goes at exit.
  bool FlushSave();
  // Once after a save that could not be read was replaced by a new record: the player's notice
  // (progress reset, where the old file is kept); empty otherwise and on later calls.
  std::string TakeResetNotice();
  // Back-off between tries of a failing save.
  static constexpr double kFirstRetrySeconds = 1.0;
  static constexpr double kMaxRetrySeconds = 60.0;
  // The writer thread starts a write this long (wall time) after the first change it was
  // handed, so a burst of changes is written once; a crash loses at most this much play.
  static constexpr double kWriteDelaySeconds = 0.2;
  // Tests that kill the process mid-write set 0; takes effect for a writer made afterwards
  // (at a proxy's first write).
  static void SetWriteDelaySeconds(double seconds) { write_delay_seconds_ = seconds; }
  // The counters below first wait for a write under way, so they tell its outcome.
  // Writes that failed since the last one that went through.
  int SaveFailureCount();
  // Whether the record has changes not yet known to be on disk.
  bool SavePending();
  // Save files written by this proxy (diagnostics).
  int SaveWriteCount();

  // The whole file's bytes for a record, and back. Decode throws SaveFormatError naming what.
  static std::vector<std::uint8_t> EncodeSave(const game::VOPlayer& player);
  static std::unique_ptr<game::VOPlayer> DecodeSave(std::span<const std::uint8_t> bytes,
                                                    const std::string& what);

 private:
  void HookEndOfFrame(eng::Engine& engine);
  void OnEndOfFrame();
  // Encodes the record and hands it to the writer (made at the first write). When the damaged
  // file could not be moved aside or no writer thread could be started, nothing is handed
  // over and it counts as a failed write.
  void Post();
  // Takes the writer's results: counters, log lines and the back-off, on this thread.
  void Collect();
  // Waits until the writer is idle, then Collect.
  void Sync();
  // A change not handed over yet, or handed bytes not known to be written.
  bool Outstanding() const { return dirty_ || saved_ < posted_; }
  // A change not handed over yet, or the newest bytes handed over failed (the record is
  // encoded and handed over again).
  bool NeedsPost() const { return dirty_ || (saved_ < posted_ && !InFlight()); }
  // Handed bytes the writer has not answered for yet.
  bool InFlight() const { return answered_ < posted_; }
  void NoteFailure(const std::string& error, double tried_at);
  // Real time in seconds: the engine's when one runs (manual in headless runs and tests).
  static double Now();
  static double RetryDelaySeconds(int failures);
  void Unhook();

  std::unique_ptr<game::VOPlayer> player_;
  bool dirty_ = false;            // changes not yet handed to the writer
  bool damaged_pending_ = false;  // the file on disk failed to load: move it aside before writing
  std::string reset_notice_;      // for the player, until TakeResetNotice
  int writes_ = 0;
  int failures_ = 0;
  double retry_at_ = 0;  // Now() from which the end-of-frame hook tries a failed save again
  // Writer tickets: the newest bytes handed over, answered for, and known to be on disk.
  std::uint64_t posted_ = 0;
  std::uint64_t answered_ = 0;
  std::uint64_t saved_ = 0;
  double posted_at_ = 0;  // Now() of the newest hand-over, from which a failure backs off
  std::unique_ptr<SaveWriter> writer_;
  static inline double write_delay_seconds_ = kWriteDelaySeconds;
  eng::Engine* hooked_ = nullptr;  // the engine whose end of frame writes the pending save
  std::uint64_t hook_token_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // stale frame hooks check it
};

}  // namespace game
