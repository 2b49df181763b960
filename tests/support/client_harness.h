// The client on a headless test engine: boots it exactly as the app does (game::BootClient)
// and, on destruction, tears down every module through the singleton registry, so the next
// test in the same process starts a fresh client. Frames, touches and the captured log come
// from the engine fixture.
#pragma once

#include <initializer_list>
#include <string_view>

#include "client/game/game.h"
#include "tests/support/engine_fixture.h"

namespace game::test {

struct ClientHarnessOptions {
  eng::EngineOptions engine{};
  bool boot = true;  // false: the test boots later with Boot()
};

class ClientHarness : public eng::test::EngineFixture {
 public:
  explicit ClientHarness(ClientHarnessOptions options = {});
  ~ClientHarness() override;

  // Creates the entry object; start-up begins at once. Once per harness.
  Game* Boot();
  // The entry component, null before Boot or once it is gone.
  Game* game() const;

  // Index of the first captured line at or after from that contains text; -1 when none.
  int LogIndexOf(std::string_view text, int from = 0) const;
  // True when lines containing each text appear in this order (each after the previous).
  bool LogInOrder(std::initializer_list<std::string_view> texts) const;

 private:
  eng::Handle<Game> game_;
};

}  // namespace game::test
