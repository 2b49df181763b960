// Set-up of the player data module and its two messages.
#include "client/player/player_manager.h"

#include <cstdint>
#include <limits>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/player/proxy_player.h"

namespace game {

PlayerManager::~PlayerManager() {
  // Empty when OnCreate never ran, hence the check.
  if (goldSubscription_) { goldSubscription_->Dispose(); }
  MsgCenter::R(TypeMsgIds::PLAYER_SAVE_DATA, this);
}

void PlayerManager::OnCreate() {
  Singleton<PlayerManager>::OnCreate();
  ProxyPlayer* proxy = ProxyPlayer::Inst();
  // Inst() must come first: creating the proxy loads or creates the record that is bound here.
  proxy->VOPlayer()->BindOnce();
  isInit = true;
  MsgCenter::A(TypeMsgIds::PLAYER_SAVE_DATA, this, this, &PlayerManager::SavePlayerData, "SavePlayerData");
  goldSubscription_ = MsgCenter::AAsObservable<int>(TypeMsgIds::BATTLE_EFFECT_GOLD_COMPLETE, this)
                          .Subscribe([](const int& value) {
                            // Fetched anew for each credit, since the proxy replaces its record
                            // object when it loads or creates one, and a kept pointer would
                            // dangle.
                            game::VOPlayer* player = ProxyPlayer::Inst()->VOPlayer();
                            // Every credit is an assignment its subscribers hear, even one of 0.
                            player->gold.SetValueAndForceNotify(AddGold(player->gold.Value(), value));
                          });
}

void PlayerManager::SavePlayerData() {
  // With an engine running this only marks the record for writing at the end of the frame, so a
  // cleared NeedSaving does not mean the bytes are on disk.
  if (isInit) { ProxyPlayer::Inst()->SaveLocalPlayer(); }
  NeedSaving.SetValue(false);
}

int PlayerManager::AddGold(int gold, int value) {
  // Added in 64 bits, where two ints cannot overflow: 2147483647 + 1 gives 2147483648, which is
  // then held to 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(gold) + value;
  if (sum > std::numeric_limits<int>::max()) { return std::numeric_limits<int>::max(); }
  if (sum < std::numeric_limits<int>::min()) { return std::numeric_limits<int>::min(); }
  return static_cast<int>(sum);
}

}  // namespace game
