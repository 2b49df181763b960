// One coin flight: coin requests, the two-leg fan-out and the gold message at its end.
#include "client/battle/effects/battle_effect_center.h"

#include <cmath>

#include "app_settings/global_settings.h"
#include "client/battle/effects/effect_manager.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/trail_renderer.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/sequence.h"

namespace game {

namespace {

// Carries a kill's gold as a flight of pooled coins. Reset asks the effect manager for the coins,
// each answer is counted whether it brings a coin or a failure, and once all are in, Animate sends
// the coins out and then to the end point. Clear ends the flight, sending the gold and recovering
// the coins in gos_. Every Reset raises flight_, and callbacks compare their own number with it,
// so late answers cannot touch a newer flight.
void SetTrails(eng::GameObject* go, bool enabled) {
  // Kept between calls (main thread), so a coin's trails are found without a new list.
  static std::vector<eng::TrailRenderer*> trails;
  go->GetComponentsInChildren<eng::TrailRenderer>(trails, true);
  for (eng::TrailRenderer* trail : trails) {
    if (enabled) {
      trail->Clear();  // a pooled coin starts a fresh trail
    }
    trail->SetEnabled(enabled);
  }
}

}  // namespace

std::shared_ptr<BattleEffectCenter> BattleEffectCenter::CreateGold(const glm::vec3& startPos,
                                                                   const glm::vec3& endPos, int count,
                                                                   int value) {
  auto flight = std::make_shared<BattleEffectCenter>(Passkey{});
  // Set before Reset, because a flight with no coins sends its gold from inside that call.
  flight->value_ = value;
  flight->type_ = 0;
  flight->Reset(startPos, endPos, count, AppSettings::GlobalSetting::gold_prefab_name_());
  return flight;
}

void BattleEffectCenter::Reset(const glm::vec3& startPos, const glm::vec3& endPos, int count,
                               const std::string& url) {
  if (flying_) { Clear(); }
  startPos_ = startPos;
  endPos_ = endPos;
  url_ = url;
  count_ = count;
  answered_ = 0;
  arrived_.clear();
  angles_.clear();
  const uint64_t flight = ++flight_;
  // Clear returns at once unless this is set, so it must precede the early exit below.
  flying_ = true;
  if (count <= 0 || url.empty()) {
    // Nothing to fly: the kill's gold must still be credited.
    Clear();
    return;
  }
  // A pooled coin is answered inside this loop, so all the state above must be ready before the
  // first request.
  auto self = shared_from_this();
  for (int i = 0; i < count; ++i) {
    EffectManager::Inst()->GetGoldPrefabCallBack(
        url, [self, flight](eng::GameObject* go) { self->OnCoin(go, flight); },
        [self, flight] { self->OnCoinFailed(flight); });
  }
}

void BattleEffectCenter::OnCoin(eng::GameObject* go, uint64_t flight) {
  // The coin belongs to a flight that is over, so it goes straight back to the pool.
  if (flight != flight_ || !flying_) {
    EffectManager::Inst()->RecoverPrefab(go);
    return;
  }
  go->transform().SetPosition(startPos_);
  go->transform().SetEulerAngles(glm::vec3(90.0F, 0.0F, 0.0F));
  SetTrails(go, true);
  arrived_.emplace_back(go);
  ++answered_;
  StartWhenAllAnswered();
}

void BattleEffectCenter::OnCoinFailed(uint64_t flight) {
  if (flight != flight_ || !flying_) { return; }
  ++answered_;  // logged by the effect manager; the flight goes on with the coins it has
  StartWhenAllAnswered();
}

void BattleEffectCenter::StartWhenAllAnswered() {
  // Failures count too: with 5 requested and 2 failed, the flight starts with 3 coins. If all
  // fail, Clear still sends the gold.
  if (answered_ < count_) { return; }
  gos_ = std::move(arrived_);
  arrived_.clear();
  if (gos_.empty()) {
    Clear();
    return;
  }
  Animate();
}

void BattleEffectCenter::Animate() {
  // Each coin gets its own slice of the arc and a random place in it. With 4 coins a slice is 0.82
  // radians, so coin 1 lands between 0.82 and 1.64.
  const float span = kSpread / static_cast<float>(count_);
  eng::Random& random = eng::Engine::Get().random();
  auto sequence = eng::tween::NewSequence();
  for (size_t i = 0; i < gos_.size(); ++i) {
    eng::GameObject* go = gos_[i].Get();
    if (go == nullptr) { continue; }
    const float a = span * static_cast<float>(i) + random.Range(0.0F, span);
    angles_.push_back(a);
    const glm::vec3 out = startPos_ + glm::vec3(0.0F, std::sin(a), std::cos(a));
    auto coin = eng::tween::NewSequence();
    coin->Append(eng::tween::DOMove(go->transform(), out, kOutTime));
    coin->Append(eng::tween::DOMove(go->transform(), endPos_, kInTime));
    // All coins are inserted at time 0, so they fly side by side and the whole flight lasts 0.3 +
    // 1.2 = 1.5 seconds.
    sequence->Insert(0.0F, coin);
  }
  auto self = shared_from_this();
  const uint64_t flight = flight_;
  sequence_ = sequence;
  sequence->OnComplete([self, flight] {
    if (flight == self->flight_) { self->Clear(); }
  });
}

void BattleEffectCenter::Clear() {
  if (!flying_) { return; }
  // Lowered before the message goes out, so a listener that calls Clear again cannot send the gold
  // twice.
  flying_ = false;
  if (auto sequence = std::move(sequence_); sequence && !sequence->IsComplete()) {
    sequence->Kill(false);  // pooled coins must not keep moving
  }
  MsgCenter::N(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, MsgArgs{value_});
  for (const SceneObject& coin : gos_) {
    eng::GameObject* go = coin.Get();
    if (go == nullptr) { continue; }
    SetTrails(go, false);
    EffectManager::Inst()->RecoverPrefab(go);
  }
  gos_.clear();
}

}  // namespace game
