// The audio manager on the virtual-time device with the shipped sounds: source reuse, loop and
// one-shot ends, delayed starts, plays that never start, stop and release, 3D placement and
// following, per-type volume and mute, and the GAME_PAUSE and AUDIO_MUTE_ALL messages.
#include "client/audio/audio_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "client/audio/audio_clip_loader.h"
#include "client/audio/audio_timer.h"
#include "client/core/msg_args.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/client/audio/audio_test_fixture.h"

namespace game::test {
namespace {

// One step of the 60 Hz test clock, used as the tolerance for measured play times, since ends are
// observed only to about a frame.
constexpr double kFrame = 1.0 / 60.0;

using VoiceEvent = eng::VirtualAudioDevice::EventKind;

// Device time of the first event of this kind for the voice, or -1.
double EventTime(const eng::VirtualAudioDevice& device, eng::VoiceId voice, VoiceEvent kind) {
  for (const auto& e : device.events()) {
    if (e.voice == voice && e.kind == kind) { return e.at; }
  }
  // A missing End event makes the computed play time negative, so the length comparison fails
  // rather than passing by accident.
  return -1.0;
}

// The two requests differ only in the loop flag. The first source is taken from the moment of the
// request, before its clip has loaded, which is why the second request gets id 1 although nothing
// is sounding yet.
TEST_F(AudioTest, OneShotEndsAfterItsClipLengthWhileALoopGoesOnAndTheSweepFreesTheFinishedSource) {
  const int once = am->PlayAudio2D(AudioType::eUI, "click", false, 0.0F);
  const int loop = am->PlayAudio2D(AudioType::eUI, "click", true, 0.0F);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(loop, 1);  // the first source is reserved, so a second one is made
  EXPECT_EQ(State(once), AudioSourceState::eReady);
  EXPECT_EQ(am->AudioManagerObj()->name(), "[AudioManager]");
  EXPECT_EQ(Source(once)->gameObject()->name(), "[eUI_click_0]");

  Arrive();  // the clip arrives and both start
  ASSERT_TRUE(Source(once)->isPlaying());
  ASSERT_TRUE(Source(loop)->isPlaying());
  EXPECT_EQ(State(once), AudioSourceState::ePlay);
  EXPECT_EQ(Data(once)->PlayClipName(), "click");

  const double length = Length("click");
  ASSERT_TRUE(fx().RunUntil([&] { return !Source(once)->isPlaying(); }, 120));
  const eng::VoiceId voice = Source(once)->voice();
  const double played =
      EventTime(device(), voice, VoiceEvent::End) - EventTime(device(), voice, VoiceEvent::Play);
  // Measured from the device's own Play and End events, so the time spent waiting for the clip to
  // load does not count.
  EXPECT_NEAR(played, length, kFrame);

  // Converts three clip lengths into 60 Hz frames, rounded up. A source that did not really loop
  // would have ended long before.
  Step(static_cast<int>(std::ceil(3 * length * 60)));
  EXPECT_TRUE(Source(loop)->isPlaying());
  // A source that has finished stays marked ePlay until the periodic sweep looks at it; only then
  // does it become eIdel and free for reuse. The looping source must pass through the same sweep
  // untouched.
  StepPastSweep();
  EXPECT_EQ(State(once), AudioSourceState::eIdel);
  EXPECT_EQ(State(loop), AudioSourceState::ePlay);
  EXPECT_TRUE(Source(loop)->isPlaying());
}

// Follows one type through three stages: two overlapping clicks take ids 0 and 1, a third before
// the sweep takes 2, and a fourth after it gets 0 again. Code holding an id must expect it to
// stand for a later sound once the source is reused.
TEST_F(AudioTest, AFinishedSourceIsReusedOnlyAfterASweepAndKeepsItsId) {
  EXPECT_EQ(am->PlayAudio2D(AudioType::eButtonClick, "click", false, 0.0F), 0);
  EXPECT_EQ(am->PlayAudio2D(AudioType::eButtonClick, "click", false, 0.0F), 1);
  // The clip length in frames, rounded up, with two more frames as slack for loading and starting.
  // A clip of 0.1 s would give 6 + 2 = 8 frames.
  Step(static_cast<int>(std::ceil(Length("click") * 60)) + 2);
  ASSERT_FALSE(Source(0)->isPlaying());
  // Finished, but no sweep yet: still marked as playing, so a new source is made.
  EXPECT_EQ(State(0), AudioSourceState::ePlay);
  EXPECT_EQ(am->PlayAudio2D(AudioType::eButtonClick, "click", false, 0.0F), 2);
  Step(static_cast<int>(std::ceil(Length("click") * 60)) + 2);
  StepPastSweep();
  const int next_new = am->NextID();
  EXPECT_EQ(am->PlayAudio2D(AudioType::eButtonClick, "click", false, 0.0F), 0);
  // The next id has not moved, so the play took a free source and created none.
  EXPECT_EQ(am->NextID(), next_new);
  // The reused source names the clip once however often it played it (the list only serves
  // the release, and thousands of battles reuse the same sources).
  EXPECT_EQ(Data(0)->mAudioNameList, std::vector<std::string>{"click"});
  // A different space type never shares: a 3D play makes its own source.
  EXPECT_EQ(am->PlayAudio3D(AudioType::eButtonClick, "click", nullptr, 10.0F, false, 0.0F), next_new);
}

// The source first plays without looping and is then reused with looping on. If the old flag
// stuck, the sound would end after one length; running for three lengths checks the actual
// playback as well as the flag.
TEST_F(AudioTest, AReusedSourceTakesTheNewRequestsLoopFlag) {
  EXPECT_EQ(am->PlayAudio2D(AudioType::eFight, "impact", false, 0.0F), 0);
  Step(static_cast<int>(std::ceil(Length("impact") * 60)) + 2);
  StepPastSweep();
  ASSERT_EQ(am->PlayAudio2D(AudioType::eFight, "impact", true, 0.0F), 0);
  Arrive();
  EXPECT_TRUE(Source(0)->loop());
  Step(static_cast<int>(std::ceil(3 * Length("impact") * 60)));
  EXPECT_TRUE(Source(0)->isPlaying());
}

// The delay is counted from the arrival of the clip, not from the request, so the source stays
// eReady with its timer running after the load. A timer id of 0 means no timer is pending, and the
// id must return to 0 once the sound starts.
TEST_F(AudioTest, ADelayedStartBeginsAQuarterSecondAfterTheClipArrives) {
  const int id = am->PlayAudio2D(AudioType::eUI, "click", false, 0.25F);
  Arrive();  // the clip is there, the timer runs
  EXPECT_EQ(Data(id)->mTimerID, 1);
  EXPECT_FALSE(Source(id)->isPlaying());
  EXPECT_EQ(State(id), AudioSourceState::eReady);
  int frames = 0;
  // The cap of 60 frames, one second, ends the loop if the sound never starts; the range check
  // below then fails.
  while (!Source(id)->isPlaying() && frames < 60) {
    Step();
    ++frames;
  }
  // 250 ms of 1/60 s frames: the 15th frame, one frame of slack either way.
  EXPECT_GE(frames, 14);
  EXPECT_LE(frames, 16);
  EXPECT_EQ(Data(id)->mTimerID, 0);
  EXPECT_EQ(State(id), AudioSourceState::ePlay);
}

// Rounding up keeps a tiny positive delay from turning into none: 0.0011 s is 1.1 ms and gives 2,
// and a microsecond gives 1. The float 0.1F lies slightly above a tenth, yet must give 100 and not
// 101. Negative and NaN delays count as 0, and 1e10 s, which is 1e13 ms, is capped at INT_MAX.
TEST(AudioTimerDelay, SecondsAreRoundedUpToWholeMilliseconds) {
  struct Case {
    float seconds;
    int ms;
  };
  const std::vector<Case> cases = {
      {0.25F, 250},
      {0.1F, 100},
      {0.0011F, 2},
      {1.0e-6F, 1},
      {0.0F, 0},
      {-1.0F, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1.0e10F, INT_MAX},
  };
  for (const Case& c : cases) { EXPECT_EQ(AudioTimer::DelayMs(c.seconds), c.ms) << c.seconds; }
}

// Plays that never start: each leaves no sound and gives its source back, so the next play of
// the same kind reuses it.
struct NeverStarts {
  const char* label;
  // Takes the fixture as an argument because the cases are built outside any test, so the members
  // they use have to be publicly reachable.
  std::function<void(AudioTest&)> play;
  const char* warning;  // a log line that must name the problem, or null
};

void PrintTo(const NeverStarts& c, std::ostream* os) { *os << c.label; }

class AudioNeverStartsTest : public AudioTest, public ::testing::WithParamInterface<NeverStarts> {};

// Each case reserves source 0 and then fails or is stopped. After a sweep the source must be idle
// with no timer left, and a different clip must get id 0 again. The final list holding only
// "impact" also proves that the abandoned sound did not start late.
TEST_P(AudioNeverStartsTest, FreesTheReservedSource) {
  const NeverStarts& c = GetParam();
  c.play(*this);
  Step(2);
  StepPastSweep();
  EXPECT_TRUE(device().PlayedClips().empty());
  ASSERT_NE(Data(0), nullptr);
  EXPECT_EQ(State(0), AudioSourceState::eIdel);
  EXPECT_EQ(Data(0)->mTimerID, 0);
  if (c.warning != nullptr) { EXPECT_GE(fx().LogCount(c.warning), 1) << c.warning; }

  EXPECT_EQ(am->PlayAudio2D(AudioType::eFight, "impact", false, 0.0F), 0);
  Arrive();
  EXPECT_EQ(device().PlayedClips(), std::vector<std::string>{"impact"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioNeverStartsTest,
    ::testing::Values(
        NeverStarts{"MissingFile",
                    [](AudioTest& test) {
                      // The call still returns id 0, because the source is reserved before the
                      // load is known to fail. The failure shows up later, as a log line and a
                      // freed source.
                      EXPECT_EQ(test.am->PlayAudio2D(AudioType::eFight, "no_such_sound", false, 0), 0);
                    },
                    "Music/no_such_sound.mp3"},
        NeverStarts{"NotASoundFile",
                    [](AudioTest& test) {
                      std::filesystem::create_directories(test.root_ / "data" / "Music");
                      // The temporary stream closes at the end of this statement, so the contents
                      // are written out before the play asks for the file.
                      std::ofstream(test.root_ / "data" / "Music" / "broken.mp3") << "not a sound at all";
                      EXPECT_EQ(test.am->PlayAudio2D(AudioType::eFight, "broken", false, 0), 0);
                    },
                    "Music/broken.mp3"},
        NeverStarts{"PathLeavingTheResourceFolders",
                    [](AudioTest& test) {
                      EXPECT_EQ(test.am->PlayAudio2D(AudioType::eFight, "../Config/music", false, 0), 0);
                    },
                    "would leave the resource roots"},
        NeverStarts{"TypeStoppedWhileTheClipLoads",
                    [](AudioTest& test) {
                      EXPECT_EQ(test.am->PlayAudio2D(AudioType::eFight, "shot", false, 0), 0);
                      // No frame has been stepped since the request, so the stop comes while the
                      // clip is still loading. Its later arrival must not start the sound.
                      test.am->StopAudio(AudioType::eFight);
                    },
                    nullptr},
        NeverStarts{"DelayedStartCancelledByStopAudio",
                    [](AudioTest& test) {
                      EXPECT_EQ(test.am->PlayAudio2D(AudioType::eFight, "shot", false, 0.25F), 0);
                      test.Arrive();
                      // Here the clip has arrived and only the timer is pending, so the stop has
                      // to cancel the timer; otherwise the sound would begin a quarter of a second
                      // later.
                      EXPECT_EQ(test.Data(0)->mTimerID, 1);
                      test.am->StopAudio(AudioType::eFight);
                    },
                    nullptr},
        NeverStarts{"DelayedStartCancelledByStopAudioOfItsId",
                    [](AudioTest& test) {
                      EXPECT_EQ(test.am->PlayAudio2D(AudioType::eFight, "shot", false, 0.25F), 0);
                      test.Arrive();
                      test.am->StopAudio(0, "Shot");  // names compare as the lower-cased clip name
                    },
                    nullptr}),
    [](const ::testing::TestParamInfo<NeverStarts>& case_info) {
      return std::string(case_info.param.label);
    });

// An empty name is turned away before anything is set up: the result is -1, no id is used and the
// type has no data yet. Stops and releases for an id or type that was never used must be harmless.
TEST_F(AudioTest, EmptyNameAndUnknownIdsDoNothing) {
  EXPECT_EQ(am->PlayAudio2D(AudioType::eUI, "", false, 0.0F), -1);
  EXPECT_EQ(am->FindAudioTypeData(AudioType::eUI), nullptr);
  am->StopAudio(42, "");
  am->Dispose(42, "click");
  am->StopAndDisposeAudio(AudioType::eFight);  // a type that never played
  Arrive();
  EXPECT_EQ(am->NextID(), 0);
  EXPECT_TRUE(device().PlayedClips().empty());
}

// Releasing a type stops its sources, empties their name lists and drops the clip from the
// loader's cache. The source and the type's data remain, so the next play gets the same id back
// and has to load the clip again.
TEST_F(AudioTest, StopAndDisposeReleasesTheClipsOfTheTypeOnly) {
  const int bgm = am->PlayAudioOnly(AudioType::eBgm, "lobby_theme", true, 0.0F);
  const int ui = am->PlayAudio2D(AudioType::eUI, "click", true, 0.0F);
  Arrive();
  AudioClipLoader* loader = AudioClipLoader::Inst();
  ASSERT_TRUE(loader->IsCached("lobby_theme"));
  ASSERT_TRUE(Source(bgm)->isPlaying());

  am->StopAndDisposeAudio(AudioType::eBgm);
  Arrive();
  EXPECT_FALSE(Source(bgm)->isPlaying());
  EXPECT_TRUE(am->FindAudioTypeData(AudioType::eBgm)->IsStop());
  EXPECT_TRUE(Data(bgm)->mAudioNameList.empty());
  EXPECT_FALSE(loader->IsCached("lobby_theme"));
  EXPECT_TRUE(Source(ui)->isPlaying());
  EXPECT_TRUE(loader->IsCached("click"));

  // A new play of the type clears the stop flag and reuses the one music source.
  EXPECT_EQ(am->PlayAudioOnly(AudioType::eBgm, "lobby_theme", true, 0.0F), bgm);
  Arrive();
  EXPECT_FALSE(am->FindAudioTypeData(AudioType::eBgm)->IsStop());
  EXPECT_TRUE(Source(bgm)->isPlaying());
}

// The name guards against stale ids: since sources are reused, an id may by now be playing another
// clip, and a mismatch has to leave it alone. No frame is stepped after the matching call, so
// stopping and releasing take effect before it returns.
TEST_F(AudioTest, StopAndDisposeByIdMatchesTheClipName) {
  const int id = am->PlayAudio2D(AudioType::eUI, "click", true, 0.0F);
  Arrive();
  am->StopAndDisposeAudio(id, "coin");  // another clip: nothing stops, nothing is released
  EXPECT_TRUE(Source(id)->isPlaying());
  EXPECT_EQ(Data(id)->mAudioNameList, std::vector<std::string>{"click"});
  am->StopAndDisposeAudio(id, "click");
  EXPECT_FALSE(Source(id)->isPlaying());
  EXPECT_TRUE(Data(id)->mAudioNameList.empty());
  EXPECT_FALSE(AudioClipLoader::Inst()->IsCached("click"));
}

// With a minimum distance of 0, linear roll-off gives a gain of 1 - distance / 20. At 10 m that is
// 0.5.
TEST_F(AudioTest, ThreeDSourcesRollOffLinearlyAndFollowTheirObjectsAtTheSweep) {
  eng::GameObject* car = fx().world().Create("car");
  car->transform().SetPosition({10.0F, 0.0F, 0.0F});
  const int id = am->PlayAudio3D(AudioType::eFight, "explosion", car, 20.0F, true, 0.0F);
  Arrive();
  eng::AudioSource* source = Source(id);
  ASSERT_TRUE(source->isPlaying());
  EXPECT_EQ(source->spatialBlend(), 1.0F);
  EXPECT_EQ(source->rolloffMode(), eng::AudioRolloffMode::Linear);
  EXPECT_EQ(source->minDistance(), 0.0F);
  EXPECT_EQ(source->maxDistance(), 20.0F);
  EXPECT_NEAR(source->outputGain(), 0.5F, 1e-4);  // 10 of 20 m

  car->transform().SetPosition({15.0F, 0.0F, 0.0F});
  Arrive();
  EXPECT_NEAR(source->outputGain(), 0.5F, 1e-4);  // moves with the sweep, not every frame
  StepPastSweep();
  // The listener is still at the origin, 15 m away: 1 - 15/20 = 0.25.
  EXPECT_NEAR(source->outputGain(), 0.25F, 1e-4);

  eng::GameObject* ears = fx().world().Create("ears");
  ears->transform().SetPosition({15.0F, 0.0F, 5.0F});
  am->SetListenerFollow(ears);
  StepPastSweep();
  // The listener has moved to 5 m from the car at the sweep: 1 - 5/20 = 0.75.
  EXPECT_NEAR(source->outputGain(), 0.75F, 1e-4);

  car->transform().SetPosition({15.0F, 0.0F, 30.0F});  // beyond the range
  StepPastSweep();
  // At 25 m the car is past the 20 m range, so the gain is held at exactly 0. The source keeps
  // playing and can be heard again if it comes back into range.
  EXPECT_EQ(source->outputGain(), 0.0F);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, VolumeAndMuteArePerTypeAndCopiedIntoNewSources) {
  // The volume is set before the type has played anything, so this call must create the type's
  // data itself. The value 1.7 is clamped to 1.
  am->SetAudioVolume(AudioType::eUI, 1.7F);
  EXPECT_EQ(am->FindAudioTypeData(AudioType::eUI)->Volume(), 1.0F);
  const int ui = am->PlayAudio2D(AudioType::eUI, "click", true, 0.0F);
  const int fight = am->PlayAudio2D(AudioType::eFight, "click", true, 0.0F);
  Arrive();
  am->SetAudioVolume(AudioType::eUI, 0.4F);
  am->MuteAudio(AudioType::eFight, true);
  Arrive();
  EXPECT_NEAR(Source(ui)->outputGain(), 0.4F, 1e-5);
  EXPECT_EQ(Source(fight)->outputGain(), 0.0F);
  const int ui2 = am->PlayAudio2D(AudioType::eUI, "coin", true, 0.0F);
  const int fight2 = am->PlayAudio2D(AudioType::eFight, "coin", true, 0.0F);
  // Read without stepping a frame: a new source takes the type's volume and mute when it is set
  // up, not in a later update.
  EXPECT_EQ(Source(ui2)->volume(), 0.4F);
  EXPECT_TRUE(Source(fight2)->mute());

  am->MuteAudioCurrentAll(true);
  EXPECT_TRUE(Source(ui)->mute());
  // Unmuting everything also clears the mute that was set earlier for eFight alone. That separate
  // setting is not restored, and the gain returns to 1.
  am->MuteAudioCurrentAll(false);
  Arrive();
  EXPECT_FALSE(Source(fight)->mute());
  EXPECT_EQ(Source(fight)->outputGain(), 1.0F);
}

// Two messages silence the sound by different means: pausing deactivates the listener object,
// while muting sets the listener volume to 0. Neither stops the sources, so both can be undone
// without starting anything again.
TEST_F(AudioTest, GamePauseSilencesThroughTheListenerAndMuteAllSetsTheListenerVolume) {
  const int id = am->PlayAudio2D(AudioType::eUI, "lobby_theme", true, 0.0F);
  Arrive();
  ASSERT_EQ(Source(id)->outputGain(), 1.0F);

  MsgCenter::N(TypeMsgIds::GAME_PAUSE, MsgArgs{true});
  // Taken after the pause message, so any later progress was made while paused.
  const double before = Source(id)->time();
  Step(3);
  EXPECT_FALSE(am->AudioListenerObj()->activeSelf());
  EXPECT_EQ(Source(id)->outputGain(), 0.0F);
  EXPECT_TRUE(Source(id)->isPlaying());
  EXPECT_GT(Source(id)->time(), before);  // the music goes on, unheard
  MsgCenter::N(TypeMsgIds::GAME_PAUSE, MsgArgs{false});
  Arrive();
  EXPECT_EQ(Source(id)->outputGain(), 1.0F);

  MsgCenter::N(TypeMsgIds::AUDIO_MUTE_ALL, MsgArgs{true});
  // The listener volume changes as soon as the message is sent, while the source's output gain is
  // checked only after frames have been stepped.
  EXPECT_EQ(eng::AudioListener::volume(), 0.0F);
  Arrive();
  EXPECT_EQ(Source(id)->outputGain(), 0.0F);
  MsgCenter::N(TypeMsgIds::AUDIO_MUTE_ALL, MsgArgs{false});
  EXPECT_EQ(eng::AudioListener::volume(), 1.0F);
}

}  // namespace
}  // namespace game::test
