// One battle on the virtual sound device: each battle cue of the music table plays at its
// moment as a fight sound (shot, enemy shot, impact, explosion, reload, coin, win), the lose
// jingle with the fail panel, and the battle adds no music of its own.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/audio/audio_manager.h"
#include "client/audio/audio_type.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_vo.h"
#include "client/battle/hits/explosive_manager.h"
#include "client/battle/player/self_battle_player_manager.h"
#include "client/battle/player/self_player_vo.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "flow_test_support.h"

namespace {

// Made before the engine: the engine opens its sound device when it starts.
struct VirtualSound {
  VirtualSound() {
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
  }
  ~VirtualSound() { eng::AudioSystem::SetDefaultDeviceFactory({}); }
};

class BattleSoundsTest : public VirtualSound, public flow_test::FlowTest {
 protected:
  eng::VirtualAudioDevice& Device() {
    return *static_cast<eng::VirtualAudioDevice*>(eng::AudioSystem::Current().device());
  }
  std::vector<std::string> Played() { return Device().PlayedClips(); }
  bool HasPlayed(const std::string& clip) {
    const auto played = Played();
    return std::find(played.begin(), played.end(), clip) != played.end();
  }
  // Names of the audio manager's source objects, "[<type>_<first clip>_<id>]".
  std::vector<std::string> SourceNames() {
    std::vector<std::string> names;
    eng::GameObject* holder = eng::GameObject::Find("[AudioManager]");
    if (holder == nullptr) { return names; }
    for (const eng::Transform* child : holder->transform().children()) {
      names.push_back(child->gameObject()->name());
    }
    return names;
  }
};

TEST_F(BattleSoundsTest, EachBattleCuePlaysAtItsMomentAsAFightSound) {
  LoadStage(1);
  View().Show();
  ASSERT_TRUE(RunUntil([] { return game::EnemyGenerateManager::Inst()->enemiesVoDict.size() == 4; }, 120));
  Step(60 * 4);  // past the entry clip; the enemies step out and fire
  EXPECT_TRUE(HasPlayed("enemy_shot"));

  // The player fires at open ground, then hits an enemy.
  const glm::vec2 open(static_cast<float>(engine().screen().width) * 0.3F,
                       static_cast<float>(engine().screen().height) * 0.55F);
  TouchDown(open.x, open.y);
  ASSERT_TRUE(RunUntil([&] { return HasPlayed("shot"); }, 120));
  TouchUp();
  game::EnemyVo* enemy = game::EnemyGenerateManager::Inst()->enemiesVoDict.begin()->second.get();
  enemy->BeHit(enemy->GetSelfGo()->transform().position());
  EXPECT_TRUE(RunUntil([&] { return HasPlayed("impact"); }, 10));  // the clip loads first

  // A barrel blows up; the player reloads once back in cover.
  ASSERT_FALSE(game::ExplosiveManager::Inst()->voDict.empty());
  game::ExplosiveManager::Inst()->Explode(game::ExplosiveManager::Inst()->voDict.begin()->second.get());
  EXPECT_TRUE(RunUntil([&] { return HasPlayed("explosion"); }, 10));
  ASSERT_TRUE(RunUntil([] { return game::SelfBattlePlayerManager::Inst()->IdHideen(); }, 120));
  game::SelfBattlePlayerManager::Inst()->PlayerChangeBullet();
  EXPECT_TRUE(RunUntil([&] { return HasPlayed("reload"); }, 10));

  // A kill's gold arrives at the counter, then the battle is won.
  for (const auto& [id, vo] : game::EnemyGenerateManager::Inst()->enemiesVoDict) {
    if (!vo->isDeath) {
      vo->BeKilled();
      break;
    }
  }
  ASSERT_TRUE(RunUntil([&] { return HasPlayed("coin"); }, 180));
  EXPECT_FALSE(HasPlayed("win"));
  EXPECT_TRUE(game::BattleEnd::End(true));
  Step(2);
  EXPECT_TRUE(HasPlayed("win"));
  EXPECT_FALSE(HasPlayed("lose"));

  // Every cue went through a fight source; no music of the battle's own.
  EXPECT_FALSE(HasPlayed("battle_theme"));
  const auto names = SourceNames();
  EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                          [](const std::string& n) { return n.rfind("[eFight_", 0) == 0; }));
  EXPECT_FALSE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
    return n.rfind("[e", 0) == 0 && n.rfind("[eFight_", 0) != 0;
  })) << "every battle sound is a fight sound";
}

TEST_F(BattleSoundsTest, TheFailPanelPlaysTheLoseJingle) {
  LoadStage(1);
  View().Show();
  Step(2);
  EXPECT_TRUE(game::BattleEnd::End(false));
  Step(2);
  EXPECT_TRUE(HasPlayed("lose"));
  EXPECT_FALSE(HasPlayed("win"));
}

}  // namespace
