// The music-table front: plays by id on the right type and source, music always loops and one
// music source is shared, unknown ids and other types play nothing, the global mute goes
// through the listener volume and the player record, and a stream can sound a click.
#include "client/audio/audio_helper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "client/audio/audio_manager.h"
#include "client/core/game_params.h"
#include "client/player/proxy_player.h"
#include "client/player/vo_player.h"
#include "engine/audio/audio_listener.h"
#include "engine/rx/subject.h"
#include "tests/client/audio/audio_test_fixture.h"

namespace game::test {
namespace {

// One play request and its outcome. A negative id means nothing may play, and the test then
// returns before it reads clip, loops or object.
struct PlayCase {
  const char* label;
  int audioIndex;
  AudioType type;
  bool isLoop;
  int id;            // expected result
  const char* clip;  // the clip that plays, or "" for none
  bool loops;
  const char* object;  // the source's scene object
};

// GoogleTest finds this overload by argument type and prints the label in its messages; otherwise
// it would dump the struct's raw bytes.
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.label; }

class PlayByCfgTest : public AudioTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayByCfgTest, PlaysTheTablesClipOnTheType) {
  const PlayCase& c = GetParam();
  EXPECT_EQ(AudioHelper::PlayByCfg(c.audioIndex, c.type, c.isLoop), c.id);
  // The clip arrives only in later frames. Stepping before the checks also matters for the refused
  // cases, where a sound that started late would otherwise go unseen.
  Arrive();
  if (c.id < 0) {
    EXPECT_TRUE(device().PlayedClips().empty());
    // The next id is still 0, so a refused request has not used up an id.
    EXPECT_EQ(am->NextID(), 0);
    return;
  }
  EXPECT_EQ(device().PlayedClips(), std::vector<std::string>{c.clip});
  ASSERT_NE(am->FindAudioTypeData(c.type), nullptr);
  EXPECT_EQ(Data(c.id)->mType, c.type);
  EXPECT_EQ(Source(c.id)->loop(), c.loops);
  EXPECT_EQ(Source(c.id)->spatialBlend(), 0.0F);
  EXPECT_EQ(Source(c.id)->gameObject()->name(), c.object);
}

// The lobby case asks for no loop and still expects one, because music loops whatever the caller
// passes, while the click follows the flag. UiTypeNotPlayed uses the same row as the clicks, so
// only its type can be the cause of the refusal; UnknownId has an accepted type and a missing row.
// Object names are built from type, clip and id, as in "[eBgm_lobby_theme_0]".
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayByCfgTest,
    ::testing::Values(PlayCase{"LobbyMusicLoopsAnyway", AudioIndex::AUDIO_BGM_LOBBY, AudioType::eBgm, false,
                               0, "lobby_theme", true, "[eBgm_lobby_theme_0]"},
                      PlayCase{"ButtonClickOnce", AudioIndex::AUDIO_STATIC_BUTTON, AudioType::eButtonClick,
                               false, 0, "click", false, "[eButtonClick_click_0]"},
                      PlayCase{"ButtonClickLooped", AudioIndex::AUDIO_STATIC_BUTTON, AudioType::eButtonClick,
                               true, 0, "click", true, "[eButtonClick_click_0]"},
                      PlayCase{"UiTypeNotPlayed", AudioIndex::AUDIO_STATIC_BUTTON, AudioType::eUI, false, -1,
                               "", false, ""},
                      PlayCase{"FightTypeNotPlayed", 3, AudioType::eFight, false, -1, "", false, ""},
                      PlayCase{"UnknownId", 999, AudioType::eBgm, false, -1, "", false, ""}),
    [](const ::testing::TestParamInfo<PlayCase>& case_info) { return std::string(case_info.param.label); });

// A failed lookup must leave the caller's string as it was, which the preset "kept" shows. The
// warning is counted before the successful lookup, so it belongs to the failed one.
TEST_F(AudioTest, AnUnknownMusicIdIsAWarning) {
  std::string path = "kept";
  EXPECT_FALSE(AudioHelper::TryGetPath(999, path));
  EXPECT_EQ(path, "kept");
  EXPECT_EQ(fx().LogCount("999号music不存在"), 1);
  EXPECT_TRUE(AudioHelper::TryGetPath(AudioIndex::AUDIO_BGM_LOBBY, path));
  EXPECT_EQ(path, "lobby_theme");
}

// The second tune returns the first one's id and the type still has a single source. The device
// history lists both clips, but only one voice is sounding. The source's name list keeps both
// names, so a later release can cover the earlier clip too.
TEST_F(AudioTest, ANewMusicReplacesTheOldOnTheOneMusicSource) {
  const int lobby = AudioHelper::PlayByCfg(AudioIndex::AUDIO_BGM_LOBBY, AudioType::eBgm, false);
  Arrive();
  const int battle = AudioHelper::PlayByCfg(2, AudioType::eBgm, false);
  Arrive();
  EXPECT_EQ(battle, lobby);
  EXPECT_EQ(am->FindAudioTypeData(AudioType::eBgm)->mAudioDataList.size(), 1U);
  EXPECT_EQ(Data(lobby)->PlayClipName(), "battle_theme");
  EXPECT_EQ(device().PlayedClips(), (std::vector<std::string>{"lobby_theme", "battle_theme"}));
  EXPECT_EQ(device().PlayingCount(), 1U);
  EXPECT_EQ(Data(lobby)->mAudioNameList, (std::vector<std::string>{"lobby_theme", "battle_theme"}));

  AudioHelper::StopBg();
  Arrive();
  EXPECT_EQ(device().PlayingCount(), 0U);
}

// Muting has two effects, the listener volume and the stored flag, and the test follows both. The
// source itself keeps playing while silent, so unmuting brings the music back without a restart.
TEST_F(AudioTest, TheStoredMuteFlagSilencesAndUnmutingRestores) {
  VOPlayer* player = ProxyPlayer::Inst()->VOPlayer();
  const int id = AudioHelper::PlayByCfg(AudioIndex::AUDIO_BGM_LOBBY, AudioType::eBgm, false);
  Arrive();
  ASSERT_EQ(Source(id)->outputGain(), GameParams::GLOBAL_VOLUME);

  // As the lobby does on entry: apply the flag the record was saved with.
  player->isMute.SetValue(true);
  int changes = 0;
  auto sub = player->isMute.AsObservable().Subscribe([&](const bool&) { ++changes; });
  // Subscribing delivers the current value at once, which would count as a change, so the counter
  // is reset afterwards.
  changes = 0;  // the current value comes first
  AudioHelper::SetMute(player->isMute.Value());
  Arrive();
  EXPECT_EQ(eng::AudioListener::volume(), 0.0F);
  EXPECT_EQ(Source(id)->outputGain(), 0.0F);
  EXPECT_TRUE(Source(id)->isPlaying());
  EXPECT_EQ(changes, 0);  // already stored

  AudioHelper::SetMute(false);
  Arrive();
  EXPECT_EQ(eng::AudioListener::volume(), GameParams::GLOBAL_VOLUME);
  EXPECT_EQ(Source(id)->outputGain(), GameParams::GLOBAL_VOLUME);
  EXPECT_FALSE(player->isMute.Value());
  AudioHelper::SetMute(true);
  // The repeated call stores the value already held and so notifies nobody: the count goes to 1 on
  // false, to 2 on the first true, and stays there.
  AudioHelper::SetMute(true);
  EXPECT_TRUE(player->isMute.Value());
  EXPECT_EQ(changes, 2);  // false once, true once
  // The callback holds a reference to the local counter, so the subscription has to end before
  // this function returns.
  sub->Dispose();
}

// Playing is a side effect of the subscribed stream, and the values go through unchanged. Both
// taps come before any frame is stepped, so two clicks wait for the clip together and both must
// still sound.
TEST_F(AudioTest, DoAudioSoundsEveryElementAndPassesItOn) {
  eng::rx::Subject<int> taps;
  std::vector<int> seen;
  auto sub =
      AudioHelper::DoAudio(taps.AsObservable(), AudioIndex::AUDIO_STATIC_BUTTON, AudioType::eButtonClick)
          .Subscribe([&](const int& v) { seen.push_back(v); });
  taps.OnNext(4);
  taps.OnNext(5);
  Arrive();
  EXPECT_EQ(seen, (std::vector<int>{4, 5}));
  EXPECT_EQ(device().PlayedClips(), (std::vector<std::string>{"click", "click"}));
  sub->Dispose();
}

}  // namespace
}  // namespace game::test
