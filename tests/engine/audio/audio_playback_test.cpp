// Sources, listener and system on the virtual-time device: playback ends after the clip's
// length in frames, loops, stops and pauses; gains multiply (volume, mute, listener volume,
// linear roll-off of 3D sources); voices follow objects and go with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "tests/engine/audio/sound_files.h"
#include "tests/support/engine_fixture.h"

namespace eng {
namespace {

using Kind = VirtualAudioDevice::EventKind;

// Runs audio sources against a VirtualAudioDevice, whose time moves with the engine's steps of
// 1/60 s, so playback can be counted in frames instead of heard. The fixture installs the device
// and an active listener; a test then makes a source, plays it, steps the engine and reads the
// result from the source, the device's voices or its event record. The AudioSystem owns the device
// and device_ merely points at it, so a test that swaps the device must update device_. The last
// tests work without the fixture, on engines they build themselves or on a bare device.
class AudioPlaybackTest : public ::testing::Test, public test::EngineFixture {
 protected:
  AudioPlaybackTest() {
    auto device = std::make_unique<VirtualAudioDevice>();
    // The raw pointer has to be taken before the move, which leaves the unique_ptr null.
    device_ = device.get();
    AudioSystem::Current().SetDevice(std::move(device));
    listener_obj_ = GameObject::Create("listener");
    listener_obj_->AddComponent<AudioListener>();
  }

  // The clip is set after the component is added to an active object, so the source has nothing to
  // start by itself and stays quiet until Play. The clip name comes from std::to_string, which
  // prints six decimals: 1.0 gives "clip1.000000".
  AudioSource* MakeSource(double seconds, glm::vec3 position = {}) {
    GameObject* obj = GameObject::Create("source");
    obj->transform().SetPosition(position);
    auto* source = obj->AddComponent<AudioSource>();
    source->SetClip(AudioClip::OfLength("clip" + std::to_string(seconds), seconds));
    return source;
  }

  // Frames run until the source stops (at most limit).
  int FramesUntilStopped(AudioSource* source, int limit = 1000) {
    int frames = 0;
    // The limit ends the loop for a source that never stops, such as a looping one; the caller
    // then gets the limit back as the count.
    while (source->isPlaying() && frames < limit) {
      Step();
      ++frames;
    }
    return frames;
  }

  float DeviceGain(const AudioSource* source) const { return device_->Voice(source->voice()).params.gain; }

  VirtualAudioDevice* device_ = nullptr;
  GameObject* listener_obj_ = nullptr;
};

// The expected count is seconds / pitch * 60: 0.25 s at pitch 0.5 lasts 0.5 s, so 30 frames. A
// clip shorter than a frame, like the 0.01 s one, still takes one step to end.
TEST_F(AudioPlaybackTest, PlayingEndsWhenTheClipLengthHasPassed) {
  const struct {
    double seconds;
    float pitch;
    int frames;
  } cases[] = {{1.0, 1.0F, 60}, {0.5, 1.0F, 30}, {1.0, 2.0F, 30}, {0.25, 0.5F, 30}, {0.01, 1.0F, 1}};
  for (const auto& c : cases) {
    AudioSource* source = MakeSource(c.seconds);
    source->SetPitch(c.pitch);
    source->Play();
    ASSERT_TRUE(source->isPlaying());
    EXPECT_EQ(FramesUntilStopped(source), c.frames) << c.seconds << " s at pitch " << c.pitch;
    // Guards the back() calls below, which are undefined on an empty record.
    ASSERT_FALSE(device_->events().empty());
    EXPECT_EQ(device_->events().back().kind, Kind::End);
    EXPECT_EQ(device_->events().back().clip, source->clip()->name());
  }
}

TEST_F(AudioPlaybackTest, PlayInsideAFrameCountsFromThatFrame) {
  AudioSource* source = MakeSource(0.5);
  engine().onUpdate.Connect([&] {
    if (engine().time().frameCount == 2) { source->Play(); }
  });
  Step(3);  // played during the third frame, whose end already advanced it
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 1.0 / 60.0, 1e-6);
  // A 0.5 s clip takes 30 frames, and one of them has already passed.
  EXPECT_EQ(FramesUntilStopped(source), 29);
}

TEST_F(AudioPlaybackTest, LoopKeepsPlayingUntilTurnedOff) {
  AudioSource* source = MakeSource(0.5);
  source->SetLoop(true);
  source->Play();
  Step(95);  // 1.583 s: third time round
  EXPECT_TRUE(source->isPlaying());
  // 95 frames are 1.583 s; less three passes of 0.5 s, that leaves 0.083 s into the fourth round.
  EXPECT_NEAR(source->time(), 95.0 / 60.0 - 1.5, 1e-6);
  // Going round again is not recorded as a new play.
  EXPECT_EQ(device_->PlayedClips().size(), 1U);

  // Turning the loop off lets the current pass finish: 5 of its 30 frames are gone, so 25 remain.
  source->SetLoop(false);
  EXPECT_EQ(FramesUntilStopped(source), 25);
}

TEST_F(AudioPlaybackTest, StopPauseAndReplay) {
  AudioSource* source = MakeSource(1.0);
  source->Play();
  Step(20);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  Step(100);
  EXPECT_NEAR(source->time(), 20.0 / 60.0, 1e-6);  // paused time stands still
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  // 60 frames in all less the 20 played before the pause; the 100 paused steps cost nothing.
  EXPECT_EQ(FramesUntilStopped(source), 40);

  source->Play();
  Step(10);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  Step();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_DOUBLE_EQ(source->time(), 0.0);
  source->Play();  // again from the start
  Step(10);
  EXPECT_NEAR(source->time(), 10.0 / 60.0, 1e-6);

  std::vector<Kind> kinds;
  for (const auto& e : device_->events()) { kinds.push_back(e.kind); }
  // A clip that runs out is recorded as End and a call to Stop as Stop. The first Play of the
  // second half follows End, so a finished source can be played again without a Stop.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Play, Kind::Pause, Kind::Resume, Kind::End, Kind::Play,
                                      Kind::Stop, Kind::Play}));
}

TEST_F(AudioPlaybackTest, ANewClipStopsTheSourceAndAnotherPlayRestartsIt) {
  AudioSource* source = MakeSource(1.0);
  source->Play();
  Step(10);
  source->SetClip(AudioClip::OfLength("second", 0.5));
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  // The full 30 frames of the new clip: the 10 frames played of the old one do not carry over.
  EXPECT_EQ(FramesUntilStopped(source), 30);
  EXPECT_EQ(device_->PlayedClips(), (std::vector<std::string>{"clip1.000000", "second"}));
}

TEST_F(AudioPlaybackTest, VolumeMuteAndListenerVolumeMultiply) {
  const struct {
    float volume;
    bool mute;
    float listener;
    float gain;
  } cases[] = {
      {1.0F, false, 1.0F, 1.0F},  {0.5F, false, 1.0F, 0.5F},
      {0.5F, false, 0.5F, 0.25F}, {0.8F, true, 1.0F, 0.0F},
      {0.8F, false, 0.0F, 0.0F},  {1.7F, false, 1.0F, 1.0F},   // volume kept within 0..1
      {0.5F, false, 3.0F, 0.5F},  {-1.0F, false, 1.0F, 0.0F},  // listener volume kept within 0..1 too
  };
  AudioSource* source = MakeSource(10.0);
  source->Play();
  for (const auto& c : cases) {
    source->SetVolume(c.volume);
    source->SetMute(c.mute);
    AudioListener::SetVolume(c.listener);
    // The gain is read after a step, so the device has had a frame in which to receive the new
    // values.
    Step();
    EXPECT_FLOAT_EQ(source->outputGain(), c.gain) << c.volume << " " << c.mute << " " << c.listener;
    EXPECT_FLOAT_EQ(DeviceGain(source), c.gain);
    EXPECT_TRUE(source->isPlaying());  // muted sources still play
  }
  // The getter returns the limited value too, not the one passed in. The volume is static, but a
  // new engine starts again from 1, as a later test checks, so it does not leak into other tests.
  AudioListener::SetVolume(3.0F);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0F);
}

TEST_F(AudioPlaybackTest, LinearRolloffOf3DSources) {
  const struct {
    float distance;
    float blend;
    float gain;
  } cases[] = {
      {0.0F, 1.0F, 0.8F},  {2.0F, 1.0F, 0.8F},  {6.0F, 1.0F, 0.4F}, {9.0F, 1.0F, 0.1F},
      {10.0F, 1.0F, 0.0F}, {40.0F, 1.0F, 0.0F}, {6.0F, 0.0F, 0.8F},  // 2D ignores distance
      {6.0F, 0.5F, 0.6F},
  };
  // Away from the origin, so a gain computed from the source's world position instead of its
  // distance to the listener would fail.
  listener_obj_->transform().SetPosition({5, 0, 5});
  for (const auto& c : cases) {
    AudioSource* source = MakeSource(10.0, glm::vec3{5, 0, 5} + glm::vec3{0, 0, c.distance});
    source->SetVolume(0.8F);
    source->SetSpatialBlend(c.blend);
    source->SetRolloffMode(AudioRolloffMode::Linear);
    source->SetMaxDistance(10.0F);
    source->SetMinDistance(2.0F);
    source->Play();
    Step();
    EXPECT_NEAR(DeviceGain(source), c.gain, 1e-6) << "distance " << c.distance << " blend " << c.blend;
  }
}

TEST_F(AudioPlaybackTest, AttenuationEdgeCases) {
  // No room between min and max: full inside min, silent beyond (a 0 range is never heard).
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Linear, 0.0F, 0.0F, 0.0F), 1.0F);
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Linear, 0.0F, 0.0F, 0.1F), 0.0F);
  // With min 5 above max 3 the min decides: distance 4 is still full and 6 is silent.
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Linear, 5.0F, 3.0F, 4.0F), 1.0F);
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Linear, 5.0F, 3.0F, 6.0F), 0.0F);
  // Logarithmic: min / distance, held at its value from max distance on; min 0 is silent.
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Logarithmic, 1.0F, 500.0F, 4.0F), 0.25F);
  // Held at 1 / 10 from the max distance on; without that, distance 100 would give 0.01.
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Logarithmic, 1.0F, 10.0F, 100.0F), 0.1F);
  EXPECT_FLOAT_EQ(DistanceAttenuation(AudioRolloffMode::Logarithmic, 0.0F, 10.0F, 1.0F), 0.0F);
}

TEST_F(AudioPlaybackTest, VoicesFollowTheirObjectsAndTheListener) {
  AudioSource* source = MakeSource(10.0, {0, 0, 4});
  source->SetSpatialBlend(1.0F);
  source->SetRolloffMode(AudioRolloffMode::Linear);
  source->SetMinDistance(0.0F);
  source->SetMaxDistance(8.0F);
  source->Play();
  Step();
  // With min 0 and max 8, distance 4 gives (8 - 4) / 8 = 0.5; the later distances 6 and 2 give
  // 0.25 and 0.75.
  EXPECT_FLOAT_EQ(DeviceGain(source), 0.5F);
  EXPECT_NEAR(device_->Voice(source->voice()).params.position.z, 4.0F, 1e-5);

  // Moving the object is enough: no call on the source is needed for the next step to pass on the
  // new distance.
  source->transform().SetPosition({0, 0, 6});
  Step();
  EXPECT_FLOAT_EQ(DeviceGain(source), 0.25F);

  // A listener turned to face +x hears a source straight ahead of it at local +z.
  listener_obj_->transform().SetPosition({0, 0, 6});
  listener_obj_->transform().SetEulerAngles({0, 90, 0});
  source->transform().SetPosition({2, 0, 6});
  Step();
  // The device receives positions in the listener's space: the source lies 2 units along world +x,
  // which the 90 degree turn makes local +z.
  const glm::vec3 local = device_->Voice(source->voice()).params.position;
  EXPECT_NEAR(local.x, 0.0F, 1e-5);
  EXPECT_NEAR(local.z, 2.0F, 1e-5);
  EXPECT_FLOAT_EQ(DeviceGain(source), 0.75F);
}

TEST_F(AudioPlaybackTest, WithoutAnActiveListenerEverySourceIsSilentButPlays) {
  AudioSource* source = MakeSource(1.0);
  source->Play();
  Step();
  EXPECT_FLOAT_EQ(DeviceGain(source), 1.0F);
  // Losing the listener changes the gain and not the playback, so the sound is heard again once a
  // listener is back.
  listener_obj_->SetActive(false);
  Step();
  EXPECT_FLOAT_EQ(DeviceGain(source), 0.0F);
  EXPECT_TRUE(source->isPlaying());
  listener_obj_->SetActive(true);
  Step();
  EXPECT_FLOAT_EQ(DeviceGain(source), 1.0F);
}

TEST_F(AudioPlaybackTest, PlaysThatCannotStartWarnAndPlayNothing) {
  GameObject* obj = GameObject::Create("quiet");
  auto* empty = obj->AddComponent<AudioSource>();
  empty->Play();
  EXPECT_FALSE(empty->isPlaying());
  EXPECT_TRUE(LogContains("AudioSource.Play on 'quiet': no clip"));

  AudioSource* hidden = MakeSource(1.0);
  hidden->gameObject()->SetActive(false);
  hidden->Play();
  EXPECT_FALSE(hidden->isPlaying());
  EXPECT_TRUE(LogContains("the source is not active and enabled"));
  // Neither refused play reached the device, so a warning is all that remains of it.
  EXPECT_TRUE(device_->PlayedClips().empty());
}

TEST_F(AudioPlaybackTest, PlayOnAwakeAndDisableStops) {
  GameObject* obj = GameObject::Create("auto");
  // Inactive while it is set up, so that the clip is already there when the source is first
  // enabled.
  obj->SetActive(false);
  auto* source = obj->AddComponent<AudioSource>();
  source->SetClip(AudioClip::OfLength("auto", 1.0));
  obj->SetActive(true);  // enabled with a clip: starts by itself
  EXPECT_TRUE(source->isPlaying());
  obj->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  Step();
  EXPECT_EQ(device_->PlayingCount(), 0U);
}

TEST_F(AudioPlaybackTest, DestroyedSourcesGiveTheirVoiceBack) {
  AudioSource* a = MakeSource(5.0);
  AudioSource* b = MakeSource(5.0);
  a->Play();
  b->Play();
  EXPECT_EQ(device_->VoiceCount(), 2U);
  GameObject::Destroy(a->gameObject());
  // The count is read after a step, so the test does not ask that the voice be gone within Destroy
  // itself.
  Step();
  EXPECT_EQ(device_->VoiceCount(), 1U);
  EXPECT_TRUE(b->isPlaying());
}

TEST_F(AudioPlaybackTest, ReplacingTheDeviceStopsSourcesThatCanPlayAgain) {
  AudioSource* source = MakeSource(1.0);
  source->Play();
  auto next = std::make_unique<VirtualAudioDevice>();
  VirtualAudioDevice* second = next.get();
  AudioSystem::Current().SetDevice(std::move(next));
  // SetDevice took the old device out of use, and the helpers must not read through the old
  // pointer.
  device_ = second;
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_EQ(FramesUntilStopped(source), 60);
  // The new device's record holds the replay alone; the first play went to the old device.
  EXPECT_EQ(second->PlayedClips().size(), 1U);
}

TEST_F(AudioPlaybackTest, TheEngineTakesItsSystemDownWithLiveSources) {
  AudioSource* source = MakeSource(1.0);
  source->Play();
  Step();
  // The source pointer must not be used after this call, as its object goes with the engine.
  ShutdownEngine();  // sources, listener and system go in one world clear; nothing dangles
  SUCCEED();
}

TEST_F(AudioPlaybackTest, ClipsLoadWithoutSamplesForTheVirtualDevice) {
  test::SoundDir dir;
  const auto clip = AudioSystem::Current().LoadClip(dir.WriteSine("shot.wav", 0.5));
  // The system picks the length-only load for this device, which needs no samples to keep time;
  // the length is still exact for a WAV file.
  EXPECT_FALSE(clip->hasSamples());
  EXPECT_DOUBLE_EQ(clip->length(), 0.5);
  EXPECT_THROW(AudioSystem::Current().LoadClip(dir.Path("none.wav")), AudioError);
}

// A plain TEST, because it builds its engines itself: the inner scopes end the first before the
// second starts. The first leaves the listener volume at 0, which the second must not inherit.
TEST(AudioSystemTest, NewEnginesStartFromTheDefaultDeviceAndFullVolume) {
  AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<VirtualAudioDevice>(); });
  {
    test::EngineFixture first;
    AudioListener::SetVolume(0.0F);
    EXPECT_EQ(AudioSystem::Current().device()->Name(), "virtual");
  }
  {
    test::EngineFixture second;
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0F);
    EXPECT_NE(AudioSystem::Current().device(), nullptr);
  }
  // The factory is static and outlives an engine, so it is emptied here; this also sets up the
  // case of an engine with no device, and keeps the setting from later tests.
  AudioSystem::SetDefaultDeviceFactory({});
  test::EngineFixture bare;
  EXPECT_EQ(AudioSystem::Current().device(), nullptr);
  GameObject* obj = GameObject::Create("silent");
  auto* source = obj->AddComponent<AudioSource>();
  source->SetClip(AudioClip::OfLength("x", 1.0));
  source->Play();
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  // Two plays give one line in the log, so a game that plays sounds constantly without a device
  // does not flood it.
  EXPECT_EQ(bare.LogCount("no audio device is selected"), 1);
}

// A long headless run plays sounds for hours: the record keeps the newest events, not all.
TEST(VirtualAudioDeviceTest, TheEventRecordStaysBounded) {
  VirtualAudioDevice device;
  const VoiceId voice = device.CreateVoice();
  // Three times the limit, with at least one event per round, so the record must drop old entries.
  for (size_t i = 0; i < VirtualAudioDevice::kMaxEvents * 3; ++i) {
    device.SetClip(voice, AudioClip::OfLength("c" + std::to_string(i), 1.0));
    device.Play(voice);
  }
  EXPECT_LE(device.events().size(), VirtualAudioDevice::kMaxEvents);
  // The lower bound of half leaves the device free to drop old events in batches instead of one at
  // a time.
  EXPECT_GE(device.events().size(), VirtualAudioDevice::kMaxEvents / 2);
  EXPECT_EQ(device.events().back().kind, VirtualAudioDevice::EventKind::Play);
  // The last clip made has index kMaxEvents * 3 - 1; finding it at the back shows that the newest
  // events are the ones kept.
  EXPECT_EQ(device.events().back().clip, "c" + std::to_string(VirtualAudioDevice::kMaxEvents * 3 - 1));
}

}  // namespace
}  // namespace eng
