// The OpenAL device on the null output driver (no sound card here): a WAV the test writes is
// decoded, uploaded, reported playing and then stopped; clip buffers go with their clips.
// Playback runs in real time, so the test waits with a bound instead of counting frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/drivers/openal/openal_audio_device.h"
#include "tests/engine/audio/sound_files.h"
#include "tests/support/engine_fixture.h"

namespace eng {
namespace {

class OpenALDeviceTest : public ::testing::Test, public test::EngineFixture {
 protected:
  void SetUp() override {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    auto device = std::make_unique<OpenALAudioDevice>();
    device_ = device.get();
    AudioSystem::Current().SetDevice(std::move(device));
    GameObject::Create("listener")->AddComponent<AudioListener>();
  }

  // Steps frames until pred holds or timeout (wall clock) passes.
  bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) { return false; }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Step();
    }
    return true;
  }

  void StepFor(std::chrono::milliseconds span) {
    const auto start = std::chrono::steady_clock::now();
    WaitFor([&] { return std::chrono::steady_clock::now() - start > span; }, span * 2);
  }

  OpenALAudioDevice* device_ = nullptr;
};

TEST_F(OpenALDeviceTest, PlaysAWrittenWavAndReportsItsEnd) {
  test::SoundDir dir;
  const auto clip = AudioSystem::Current().LoadClip(dir.WriteSine("beep.wav", 0.2));
  ASSERT_TRUE(clip->hasSamples());  // a real device gets decoded samples

  auto* source = GameObject::Create("beeper")->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->SetSpatialBlend(1.0F);
  source->transform().SetPosition({1, 0, 1});
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Step();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_GT(source->outputGain(), 0.0F);

  EXPECT_TRUE(WaitFor([&] { return !source->isPlaying(); }, std::chrono::seconds(10)));
  EXPECT_EQ(device_->BufferCount(), 1U);
}

TEST_F(OpenALDeviceTest, LoopsPausesAndStops) {
  test::SoundDir dir;
  auto* source = GameObject::Create("loop")->AddComponent<AudioSource>();
  source->SetClip(AudioSystem::Current().LoadClip(dir.WriteSine("hum.wav", 0.05)));
  source->SetLoop(true);
  source->Play();
  StepFor(std::chrono::milliseconds(200));  // four lengths of the clip
  EXPECT_TRUE(source->isPlaying());
  source->Pause();
  EXPECT_TRUE(source->isPaused());
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  Step();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(OpenALDeviceTest, BuffersGoWithTheirClipsAndLengthOnlyClipsPlaySilence) {
  auto* source = GameObject::Create("quiet")->AddComponent<AudioSource>();
  source->SetClip(AudioClip::OfLength("silence", 0.05));
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(device_->BufferCount(), 1U);
  source->SetClip(nullptr);  // the source held the last reference
  Step();
  EXPECT_EQ(device_->BufferCount(), 0U);
}

TEST_F(OpenALDeviceTest, MissingAndUndecodableFilesNameTheFile) {
  test::SoundDir dir;
  const std::string bad = dir.WriteBytes("bad.wav", "RIFF....WAVEjunk");
  for (const std::string& path : {dir.Path("gone.wav"), bad}) {
    EXPECT_THAT([&] { AudioSystem::Current().LoadClip(path); },
                ::testing::ThrowsMessage<AudioError>(::testing::HasSubstr(path)));
  }
}

}  // namespace
}  // namespace eng
