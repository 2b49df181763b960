// A headless client for the audio tests: the virtual-time audio device (which knows each clip's
// length), the shipped sounds and tables, a fresh persistent folder per test (never the user's),
// and no module singletons before or after a test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "client/audio/audio_manager.h"
#include "client/core/singleton.h"
#include "client/settings/settings_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/paths.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace game::test {

class AudioTest : public ::testing::Test {
 public:
  AudioTest() = default;

  void SetUp() override {
    SingletonRegistry::DestroyAll();
    SettingsManager::ClearAll();
    eng::Paths::SetPersistentDataPath(root_ / "data");
    eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
    fx_ = std::make_unique<eng::test::EngineFixture>();
    am = AudioManager::Inst();
  }
  void TearDown() override {
    SingletonRegistry::DestroyAll();
    fx_.reset();
    SettingsManager::ClearAll();
    eng::AudioSystem::SetDefaultDeviceFactory({});
  }

  eng::test::EngineFixture& fx() { return *fx_; }
  void Step(int frames = 1) { fx_->Step(frames); }
  // Frames until a clip asked for now has arrived: a load asked for between frames counts for
  // the next frame and ends in the one after it (manual clock).
  static constexpr int kLoadFrames = 2;
  void Arrive() { Step(kLoadFrames); }
  // Enough frames for at least one more sweep (one every half second).
  void StepPastSweep() { Step(static_cast<int>(AudioManager::kSweepInterval * 60.0F) + 2); }

  eng::VirtualAudioDevice& device() {
    return *static_cast<eng::VirtualAudioDevice*>(eng::AudioSystem::Current().device());
  }
  AudioData* Data(int id) const { return am->FindAudioData(id); }
  eng::AudioSource* Source(int id) const {
    AudioData* data = Data(id);
    return data != nullptr ? data->mAudioSource.Get() : nullptr;
  }
  AudioSourceState State(int id) const { return Data(id)->mAudioState; }

  static std::filesystem::path MusicDir() { return eng::Paths::ContentPath() / "Music"; }
  // Length in seconds of a shipped sound, as the device sees it.
  static double Length(const std::string& name) {
    return eng::AudioClip::Load((MusicDir() / (name + ".mp3")).string(), eng::ClipSamples::LengthOnly)
        ->length();
  }

  eng::test::TempDir temp_{"parapet-audio-client"};
  std::filesystem::path root_ = temp_.root();
  AudioManager* am = nullptr;

 private:
  std::unique_ptr<eng::test::EngineFixture> fx_;
};

}  // namespace game::test
