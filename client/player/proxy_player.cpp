// Loading, saving and clearing the local player record. The main thread decides when to
// write and keeps every counter and log line; the writer thread only writes the bytes.
#include "client/player/proxy_player.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "app_settings/global_self_settings.h"
#include "app_settings/stage_settings.h"
#include "client/diagnostics/log_w.h"
#include "client/player/save_file.h"
#include "engine/core/engine.h"
#include "engine/platform/paths.h"

namespace game {

std::filesystem::path ProxyPlayer::SAVE_DIRE_PATH() { return eng::Paths::PersistentDataPath() / "bin" / ""; }

std::filesystem::path ProxyPlayer::SAVE_FILE_PATH() { return SAVE_DIRE_PATH() / SAVE_DATA_FILE_NAME; }

ProxyPlayer::ProxyPlayer() = default;

ProxyPlayer::~ProxyPlayer() {
  FlushSave();  // exit waits for the last write
  writer_.reset();
  Unhook();
}

void ProxyPlayer::OnCreate() {
  SingletonProxy<ProxyPlayer>::OnCreate();
  GetLocalPlayer();
}

void ProxyPlayer::SetVOPlayer(std::unique_ptr<game::VOPlayer> player) { player_ = std::move(player); }

bool ProxyPlayer::HasLocalPlayer() {
  // A write handed over a moment ago may still be on its way to the disk.
  if (ProxyPlayer* proxy = Existing()) { proxy->Sync(); }
  std::error_code ec;
  return std::filesystem::is_regular_file(SAVE_FILE_PATH(), ec);
}

game::VOPlayer* ProxyPlayer::CreateNewVOPlayer() {
  auto player = std::make_unique<game::VOPlayer>();
  player->levelInfo.SetValue(std::make_shared<VOLevel>(1));
  player->gold.SetValue(AppSettings::GlobalSelfSetting::start_gold_());
  player_ = std::move(player);
  return player_.get();
}

game::VOPlayer* ProxyPlayer::GetLocalPlayer() {
  Sync();
  const std::filesystem::path dir = SAVE_DIRE_PATH();
  const std::filesystem::path file = SAVE_FILE_PATH();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    LogW::Error("Cannot create the save folder {0}: {1}; the player record lasts for this run only",
                dir.string(), ec.message());
    return CreateNewVOPlayer();
  }
  if (!std::filesystem::exists(file, ec)) { return CreateNewVOPlayer(); }

  std::unique_ptr<game::VOPlayer> loaded;
  try {
    copyStream = SaveFile::ReadAll(file, kMaxSaveBytes);
    loaded = DecodeSave(copyStream, file.string());
    copyStream.clear();
  } catch (const std::exception& e) {
    copyStream.clear();
    damaged_pending_ = true;
    LogW::Error("Cannot load the player save: {0}. A new player record is used; the file is kept as {1}{2}",
                e.what(), SAVE_DATA_FILE_NAME, SaveFile::kDamagedSuffix);
    reset_notice_ = "Your saved progress could not be read and was reset. The old save is kept as " +
                    (SAVE_DIRE_PATH() / SAVE_DATA_FILE_NAME).string() + std::string(SaveFile::kDamagedSuffix);
    return CreateNewVOPlayer();
  }

  // A stage removed from the table since the save was written: start again at the first.
  const std::vector<int> ids = AppSettings::StageSettings::GetIds();
  const int stored = loaded->levelInfo.Value()->settingId;
  if (!ids.empty() && AppSettings::StageSettings::Get(stored) == nullptr) {
    LogW::Warning("{0}: stage {1} is not in the stage table; the player starts at stage {2}", file.string(),
                  stored, ids.front());
    loaded->levelInfo.SetValue(std::make_shared<VOLevel>(ids.front()));
  }
  player_ = std::move(loaded);
  return player_.get();
}

std::string ProxyPlayer::TakeResetNotice() {
  std::string notice;
  notice.swap(reset_notice_);
  return notice;
}

void ProxyPlayer::ClearLocalPlayer() {
  dirty_ = false;
  if (writer_) {
    // Bytes not yet begun are dropped; a write already begun ends before the file goes.
    writer_->DropQueued();
    Collect();
    answered_ = saved_ = posted_;
  }
  std::error_code ec;
  const std::filesystem::path file = SAVE_FILE_PATH();
  if (!std::filesystem::is_directory(SAVE_DIRE_PATH(), ec) || !std::filesystem::exists(file, ec)) { return; }
  if (!std::filesystem::remove(file, ec) || ec) {
    LogW::Error("Cannot delete {0}: {1}", file.string(), ec.message());
    return;
  }
  damaged_pending_ = false;
  LogW::Info("Player Local Data Cleared!");
}

void ProxyPlayer::SaveLocalPlayer() {
  dirty_ = true;
  eng::Engine* engine = eng::Engine::Current();
  if (engine == nullptr) {
    FlushSave();
    return;
  }
  HookEndOfFrame(*engine);
}

void ProxyPlayer::HookEndOfFrame(eng::Engine& engine) {
  if (hooked_ == &engine) { return; }
  Unhook();
  hooked_ = &engine;
  std::weak_ptr<bool> alive = alive_;
  hook_token_ = engine.onEndOfFrame.Connect([this, alive] {
    if (alive.expired()) { return; }
    OnEndOfFrame();
  });
}

void ProxyPlayer::OnEndOfFrame() {
  Collect();
  // After a failed write the hook stays and tries again once the back-off has passed.
  const bool backing_off = failures_ > 0 && Now() < retry_at_;
  if (NeedsPost() && !backing_off) { Post(); }
  // Hooked until the writer has answered for the last bytes; connected again by the next
  // change. Safe while the signal is raised.
  if (!Outstanding()) { Unhook(); }
}

void ProxyPlayer::Unhook() {
  // Only on the engine that is still current: a gone engine took its connections with it.
  if (hooked_ != nullptr && eng::Engine::Current() == hooked_) {
    hooked_->onEndOfFrame.Disconnect(hook_token_);
  }
  hooked_ = nullptr;
  hook_token_ = 0;
}

double ProxyPlayer::Now() {
  if (eng::Engine* engine = eng::Engine::Current()) { return engine->time().realtimeSinceStartup; }
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProxyPlayer::RetryDelaySeconds(int failures) {
  double delay = kFirstRetrySeconds;
  for (int i = 1; i < failures && delay < kMaxRetrySeconds; ++i) { delay *= 2; }
  return std::min(delay, kMaxRetrySeconds);
}

bool ProxyPlayer::FlushSave() {
  Collect();
  // A failed write is tried again here whatever the back-off says: the caller wants it now.
  if (NeedsPost()) { Post(); }
  Sync();
  return !Outstanding();
}

void ProxyPlayer::Post() {
  dirty_ = false;
  if (!player_) {
    answered_ = saved_ = posted_;  // no record, nothing to write
    return;
  }
  const std::filesystem::path file = SAVE_FILE_PATH();
  if (damaged_pending_) {
    // Before any write of this proxy (the load waited for the writer), so nothing races it.
    try {
      std::filesystem::create_directories(SAVE_DIRE_PATH());
      std::error_code ec;
      if (std::filesystem::exists(file, ec)) {
        const auto aside = SaveFile::MoveAside(file);
        LogW::Warning("The damaged player save was moved aside to {0}", aside.string());
      }
      damaged_pending_ = false;
    } catch (const std::exception& e) {
      dirty_ = true;  // never write over the damaged bytes: the next try moves them first
      NoteFailure(e.what(), Now());
      return;
    }
  }
  if (!writer_) {
    try {
      writer_ = std::make_unique<SaveWriter>(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(write_delay_seconds_)));
    } catch (const std::exception& e) {
      // No thread to be had (the system's limit): a failed write, tried again with back-off.
      dirty_ = true;
      NoteFailure(std::string("cannot start the save's writer thread: ") + e.what(), Now());
      return;
    }
  }
  posted_at_ = Now();
  posted_ = writer_->Post(file, EncodeSave(*player_));
}

void ProxyPlayer::Collect() {
  if (!writer_) { return; }
  std::vector<SaveWriter::Result> results;  // allocates only when a write has ended
  writer_->TakeResults(results);
  for (const SaveWriter::Result& r : results) {
    answered_ = r.ticket;
    if (!r.ok) {
      NoteFailure(r.error, r.ticket == posted_ ? posted_at_ : Now());
      continue;
    }
    // Only a write that went through ends the pending save.
    ++writes_;
    saved_ = r.ticket;
    if (failures_ > 0) {
      LogW::Info("The player record was saved to {0} after {1} failed tries", SAVE_FILE_PATH().string(),
                 failures_);
    }
    failures_ = 0;
  }
}

void ProxyPlayer::NoteFailure(const std::string& error, double tried_at) {
  ++failures_;
  const double delay = RetryDelaySeconds(failures_);
  retry_at_ = tried_at + delay;
  LogW::Error("Saving the player record to {0} failed: {1}; trying again in {2} s", SAVE_FILE_PATH().string(),
              error, delay);
}

void ProxyPlayer::Sync() {
  if (!writer_) { return; }
  writer_->Wait();
  Collect();
}

int ProxyPlayer::SaveFailureCount() {
  Sync();
  return failures_;
}

bool ProxyPlayer::SavePending() {
  Sync();
  return Outstanding();
}

int ProxyPlayer::SaveWriteCount() {
  Sync();
  return writes_;
}

std::vector<std::uint8_t> ProxyPlayer::EncodeSave(const game::VOPlayer& player) {
  std::vector<std::uint8_t> payload;
  BinaryWriter w(payload);
  player.Write(w);
  return SaveFile::Wrap(kSaveMagic, kSaveVersion, payload);
}

std::unique_ptr<game::VOPlayer> ProxyPlayer::DecodeSave(std::span<const std::uint8_t> bytes,
                                                        const std::string& what) {
  const SaveFrame frame = SaveFile::Unwrap(bytes, kSaveMagic, kSaveVersion, what);
  BinaryReader r(frame.payload, what);
  auto player = std::make_unique<game::VOPlayer>();
  player->Read(r, frame.version);
  r.ExpectEnd();
  return player;
}

}  // namespace game
