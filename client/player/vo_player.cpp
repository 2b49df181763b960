// The player record's save bindings, stage advance and serialised form.
#include "client/player/vo_player.h"

#include <algorithm>

#include "app_settings/stage_settings.h"
#include "client/diagnostics/log_w.h"
#include "client/player/proxy_player.h"

namespace game {

namespace {
void AskProxyToSave() {
  // Not while the proxy is being torn down: Inst() would make a new one.
  if (ProxyPlayer::HasInstance()) { ProxyPlayer::Inst()->SaveLocalPlayer(); }
}
}  // namespace

VOPlayer::VOPlayer() : levelInfo(std::make_shared<VOLevel>()) {
  max_tracking_ = levelInfo.Subscribe([this](const std::shared_ptr<VOLevel>&) { RaiseMaxLevel(); });
}

VOPlayer::~VOPlayer() {
  for (auto& d : bindings_) { d->Dispose(); }
  if (max_tracking_) { max_tracking_->Dispose(); }
}

void VOPlayer::RaiseMaxLevel() {
  if (const auto& level = levelInfo.Value(); level && level->settingId > maxLevelId) {
    maxLevelId = level->settingId;
  }
}

void VOPlayer::BindOnce() {
  if (IsBound()) { return; }
  bindings_.push_back(isMute.Subscribe([](const bool&) { AskProxyToSave(); }));
  bindings_.push_back(levelInfo.Subscribe([](const std::shared_ptr<VOLevel>&) { AskProxyToSave(); }));
  bindings_.push_back(gold.Subscribe([](const int&) { AskProxyToSave(); }));
}

void VOPlayer::PassCurLevel() {
  const std::vector<int> ids = AppSettings::StageSettings::GetIds();
  if (ids.empty()) {
    LogW::Warning("PassCurLevel: the stage table has no rows; the stage stays at {0}",
                  levelInfo.Value() ? levelInfo.Value()->settingId : 0);
    return;
  }
  std::shared_ptr<VOLevel> level = levelInfo.Value();
  if (!level) {
    // Repair rather than crash: a record without a level starts at the first stage.
    levelInfo.SetValue(std::make_shared<VOLevel>(ids.front()));
    return;
  }
  // The next id of the table in its order, the first after the last. With ids 1..N this is
  // settingId + 1 and N -> 1; with gaps it never lands on a stage the table does not have.
  const auto it = std::find(ids.begin(), ids.end(), level->settingId);
  if (it == ids.end() || std::next(it) == ids.end()) {
    level->settingId = ids.front();
  } else {
    level->settingId = *std::next(it);
  }
  RaiseMaxLevel();
  if (IsBound()) { AskProxyToSave(); }
}

void VOPlayer::Write(BinaryWriter& w) const {
  w.WriteString(name);
  w.WriteI32(playerID);
  w.WriteBool(isMute.Value());
  if (const auto& level = levelInfo.Value()) {
    level->Write(w);
  } else {
    VOLevel{}.Write(w);
  }
  w.WriteI32(gold.Value());
  w.WriteI32(maxLevelId);
}

void VOPlayer::Read(BinaryReader& r, std::uint32_t version) {
  std::string read_name = r.ReadString("name");
  const int read_id = r.ReadI32("playerID");
  const bool read_mute = r.ReadBool("isMute");
  auto read_level = std::make_shared<VOLevel>();
  read_level->Read(r);
  const int read_gold = r.ReadI32("gold");
  // Version 1 had no highest stage: the stored stage is the highest the record knows.
  const int read_max = version >= 2 ? r.ReadI32("maxLevelId") : read_level->settingId;
  // Assigned only once everything was read, so a failed read leaves this record as it was.
  name = std::move(read_name);
  maxLevelId = read_max;
  playerID = read_id;
  isMute.SetValue(read_mute);
  levelInfo.SetValue(std::move(read_level));
  gold.SetValue(read_gold);
}

bool VOPlayer::Equals(const VOPlayer& other) const {
  const auto& a = levelInfo.Value();
  const auto& b = other.levelInfo.Value();
  const bool same_level = (a == nullptr || b == nullptr) ? a == b : *a == *b;
  return name == other.name && playerID == other.playerID && isMute.Value() == other.isMute.Value() &&
         same_level && gold.Value() == other.gold.Value() && maxLevelId == other.maxLevelId;
}

}  // namespace game
