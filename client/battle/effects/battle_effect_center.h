// One coin flight: count coins fan out from a killed enemy on a circle of radius 1 in the screen
// plane (x = start.x), then converge on the HUD's gold point; when the last arrives the flight
// sends BATTLE_EFFECT_GOLD_COMPLETE with its gold and gives the coins back to the effect pool.
// A flight keeps itself alive until it ends (its callbacks hold it), battle end or not.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "client/resources/res_object.h"
#include "engine/tween/sequence.h"

namespace game {

class BattleEffectCenter : public std::enable_shared_from_this<BattleEffectCenter> {
  struct Passkey {};

 public:
  static constexpr float kSpread = 3.28F;  // radians the coins fan over
  static constexpr float kOutTime = 0.3F;  // first leg, to the circle
  static constexpr float kInTime = 1.2F;   // second leg, to the end point

  explicit BattleEffectCenter(Passkey /*only CreateGold makes one*/) {}

  // A flight of count coins of the global row's gold_prefab_name carrying value gold. A count
  // below 1 carries its gold at once, with no coins.
  static std::shared_ptr<BattleEffectCenter> CreateGold(const glm::vec3& startPos, const glm::vec3& endPos,
                                                        int count, int value);
  // Starts a new flight of this object (the value stays); a flight still running is ended
  // first (its gold sent, its coins returned).
  void Reset(const glm::vec3& startPos, const glm::vec3& endPos, int count, const std::string& url);
  // Sends the gold, switches the trails off and gives every coin back; the flight is over.
  void Clear();

  const glm::vec3& startPos() const { return startPos_; }
  const glm::vec3& endPos() const { return endPos_; }
  int value() const { return value_; }
  int type() const { return type_; }
  const std::string& url() const { return url_; }
  const std::vector<SceneObject>& gos() const { return gos_; }
  // The spread angle of each coin, in arrival order (empty until the coins move).
  const std::vector<float>& angles() const { return angles_; }
  bool IsFlying() const { return flying_; }

 private:
  void OnCoin(eng::GameObject* go, uint64_t flight);
  void OnCoinFailed(uint64_t flight);
  void StartWhenAllAnswered();
  void Animate();

  glm::vec3 startPos_{0.0F};
  glm::vec3 endPos_{0.0F};
  int value_ = 0;
  std::string url_;
  int type_ = 0;
  std::vector<SceneObject> gos_;
  std::vector<SceneObject> arrived_;
  std::vector<float> angles_;
  int count_ = 0;
  int answered_ = 0;
  eng::tween::SequencePtr sequence_;  // the running fan-out, dropped when the flight ends
  uint64_t flight_ = 0;               // answers for an earlier flight of this object are ignored
  bool flying_ = false;
};

}  // namespace game
