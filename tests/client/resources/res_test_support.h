// Shared pieces of the resource tests: a headless engine, a scratch resource tree that is the
// only resource root, a requester that records its calls, and every module and table reset
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/singleton.h"
#include "client/resources/i_need_resource.h"
#include "client/resources/res_assets.h"
#include "client/resources/ui_package_bridge.h"
#include "client/settings/settings_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_dir.h"

namespace res_test {

// Calls of one requester, as "<name> ok <URL>" or "<name> error <Error()>".
class Recorder : public game::INeedResource {
 public:
  Recorder(std::vector<std::string>* events, std::string name) : events_(events), name_(std::move(name)) {}
  void OnLoaded(game::IResLoadMsg& msg) override { events_->push_back(name_ + " ok " + msg.URL()); }
  void OnError(game::IResLoadMsg& msg) override { events_->push_back(name_ + " error " + msg.Error()); }

 private:
  std::vector<std::string>* events_;
  std::string name_;
};

inline std::string PrefabJson(std::string_view name) {
  return R"({"version": 1, "root": {"name": ")" + std::string(name) + R"("}})";
}

inline std::string PngBytes(int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 200);
  const std::vector<uint8_t> png = eng::test::EncodePng(width, height, rgba);
  return {png.begin(), png.end()};
}

class ResTest : public testing::Test, public eng::test::EngineFixture {
 protected:
  void SetUp() override {
    game::SettingsManager::ClearAll();
    eng::ResourceRoots roots;
    roots.Add(root_, eng::RootKind::Package);
    game::ResAssets::Inst()->SetRoots(roots);
  }
  void TearDown() override {
    game::SingletonRegistry::DestroyAll();
    game::UiPackageBridge::Clear();
    game::SettingsManager::ClearAll();
  }

  void Write(const std::string& relative, std::string_view content) const {
    const auto file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  std::shared_ptr<Recorder> Need(const std::string& name) {
    return std::make_shared<Recorder>(&events_, name);
  }

  eng::test::TempDir temp_{"parapet-res"};
  std::filesystem::path root_ = temp_.root();
  std::vector<std::string> events_;
};

}  // namespace res_test
