// The http backend inside a running client: start-up events reach the collector at 20, the
// rest on application pause, and what is recorded after that on quit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/game/game_manager.h"
#include "client/services/http_event_queue.h"
#include "client/services/service_backends.h"
#include "engine/audio/audio_system.h"
#include "engine/drivers/null/virtual_audio_device.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "tests/engine/net/http_test_server.h"
#include "tests/support/client_harness.h"

namespace game {
namespace {

// Frames until pred holds; bounded by real time, since answers come from another thread and
// a loaded machine may need many quick headless frames for one.
bool StepUntil(test::ClientHarness& h, const std::function<bool()>& pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) { return false; }
    h.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(HttpBackendClientTest, StartUpEventsGoToTheCollectorOnCountPauseAndQuit) {
  std::mutex mutex;
  std::vector<std::string> received;  // "service:event" of every accepted event
  eng::test::TestServer server;
  server.http().Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    std::lock_guard<std::mutex> lock(mutex);
    if (body.is_object() && body.contains("events")) {
      for (const auto& e : body["events"]) {
        received.push_back(e.value("service", "") + ":" + e.value("event", ""));
      }
    }
    res.status = 204;
  });
  server.Start();
  const auto count = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
  };
  const auto has = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(received.begin(), received.end(), what) != received.end();
  };

  eng::test::TempDir data;
  const auto previous = eng::Paths::PersistentDataPath();
  eng::Paths::SetPersistentDataPath(data.path());
  eng::ConfigStore::Process().Clear();
  eng::ConfigStore::Process().Set("services.backend", "http");
  eng::ConfigStore::Process().Set("services.http.url", server.Url("/collect"));
  eng::AudioSystem::SetDefaultDeviceFactory([] { return std::make_unique<eng::VirtualAudioDevice>(); });
  {
    test::ClientHarness h;
    ASSERT_TRUE(h.RunUntil([] { return GameManager::Inst()->CurrentType() == TypeStateGame::Lobby; }, 600));
    auto* queue = dynamic_cast<HttpEventQueue*>(ServiceBackends::Inst()->Sink());
    ASSERT_NE(queue, nullptr);
    // Start-up records more than 20 calls: the first batch went by count.
    ASSERT_TRUE(StepUntil(h, [&] { return count() >= 20; }));
    EXPECT_TRUE(has("attribution:af_first_open"));
    EXPECT_TRUE(has("analytics:af_RoleLogin"));

    // Once that batch is answered, a dot waits until the application pauses.
    ASSERT_TRUE(StepUntil(h, [&] { return !queue->InFlight(); }));
    MsgCenter::N(TypeMsgIds::DOT_FIGHT_START);
    h.Step(5);
    EXPECT_FALSE(has("attribution:game_battle"));
    h.engine().SetApplicationPaused(true);
    ASSERT_TRUE(StepUntil(h, [&] { return queue->QueuedCount() == 0 && !queue->InFlight(); }));
    EXPECT_TRUE(has("attribution:game_battle"));
    EXPECT_TRUE(has("analytics:game_battle"));
    h.engine().SetApplicationPaused(false);

    MsgCenter::N(TypeMsgIds::DOT_FIGHT_WIN, MsgArgs{3, 2});
    EXPECT_EQ(queue->QueuedCount(), 4u);
    h.engine().Quit();  // GAME_STOP: sent before the run ends
    EXPECT_TRUE(has("attribution:level_3"));
    EXPECT_TRUE(has("analytics:level_wave_2"));
    EXPECT_EQ(queue->QueuedCount(), 0u);
  }
  eng::AudioSystem::SetDefaultDeviceFactory({});
  eng::ConfigStore::Process().Clear();
  eng::Paths::SetPersistentDataPath(previous);
}

}  // namespace
}  // namespace game
