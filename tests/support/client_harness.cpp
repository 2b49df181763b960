// Boot and teardown of the client for tests.
#include "tests/support/client_harness.h"

#include "client/core/const.h"
#include "client/core/singleton.h"
#include "engine/log/log.h"

namespace game::test {

ClientHarness::ClientHarness(ClientHarnessOptions options) : eng::test::EngineFixture(options.engine) {
  // Whatever an earlier test left behind belongs to another engine.
  SingletonRegistry::DestroyAll();
  Const::ClearPauseReasons();
  if (options.boot) { Boot(); }
}

ClientHarness::~ClientHarness() {
  // Modules go while the engine still runs, as at the end of the app.
  SingletonRegistry::DestroyAll();
  Const::ClearPauseReasons();
}

Game* ClientHarness::Boot() {
  if (game_) {
    eng::log::Error("ClientHarness::Boot: the client is already booted");
    return game_.Get();
  }
  Game* g = BootClient();
  game_ = g;
  return g;
}

Game* ClientHarness::game() const { return game_.Get(); }

int ClientHarness::LogIndexOf(std::string_view text, int from) const {
  const auto lines = LogLines();
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<size_t>(i)].text.find(text) != std::string::npos) { return i; }
  }
  return -1;
}

bool ClientHarness::LogInOrder(std::initializer_list<std::string_view> texts) const {
  int from = 0;
  for (std::string_view t : texts) {
    const int at = LogIndexOf(t, from);
    if (at < 0) { return false; }
    from = at + 1;
  }
  return true;
}

}  // namespace game::test
