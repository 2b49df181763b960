// The module framework's start-up: OnBeforeInit, each module's Init in list order (each to its
// end before the next), then OnGameStart; the entry object's lifetime and the game instance;
// failures in start-up steps.
#include "engine/app/game_base.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/module.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/task/routine_runner.h"
#include "tests/support/engine_fixture.h"

namespace {

// "name:begin" / "name:end" with the test's frame number (0 = before the first frame).
struct Event {
  std::string what;
  int frame;
};
using Events = std::vector<Event>;

// One recorder is shared by pointer between the game and its modules, so their events form a
// single sequence. Add stamps the current `frame`, which the tests advance by hand; it does not
// follow the engine's own count.
struct Recorder {
  Events events;
  int frame = 0;
  void Add(const std::string& what) { events.push_back({what, frame}); }
};

// Takes `frames` frames (0: ends in its first step); throws instead of ending when asked.
eng::Routine Span(Recorder* rec, std::string name, int frames, bool fail = false) {
  // `name` is taken by value because the coroutine keeps its own copy across suspensions; a
  // reference could dangle once the caller's string is gone. `rec` stays a plain pointer, so the
  // recorder has to outlive the routine.
  rec->Add(name + ":begin");
  // Each yield hands control back for one frame: with frames = 3, a span that begins in frame 0
  // ends in frame 3.
  for (int i = 0; i < frames; ++i) { co_yield nullptr; }
  // Thrown before the ":end" event, so a failing step shows up as a begin without an end.
  if (fail) { throw std::runtime_error(name + " broke"); }
  rec->Add(name + ":end");
}

class FakeModule : public eng::IModule {
 public:
  // Borrows the recorder and owns nothing else that is shared. Init makes a fresh Span on every
  // call, so a second initialisation would be recorded as a second ":begin".
  FakeModule(Recorder* rec, std::string name, int frames, bool fail = false)
      : rec_(rec), name_(std::move(name)), frames_(frames), fail_(fail) {}
  eng::Routine Init() override { return Span(rec_, name_, frames_, fail_); }
  std::string ModuleName() const override { return name_; }

 private:
  Recorder* rec_;
  std::string name_;
  int frames_;
  bool fail_;
};

class FakeGame : public eng::GameBase {
 public:
  FakeGame(Recorder* rec, std::vector<eng::IModule*> modules, int before_frames = 0)
      : rec_(rec), modules_(std::move(modules)), before_frames_(before_frames) {}
  std::vector<eng::IModule*> CreateModules() override {
    // Appends to the base class's list instead of replacing it. The start-up test compares
    // Modules().size() with its own modules, so it also notices if the base list stops being
    // empty.
    std::vector<eng::IModule*> list = eng::GameBase::CreateModules();
    list.insert(list.end(), modules_.begin(), modules_.end());
    return list;
  }
  eng::Routine OnBeforeInit() override { return Span(rec_, "before", before_frames_); }
  eng::Routine OnGameStart() override { return Span(rec_, "start", 1); }

 private:
  Recorder* rec_;
  std::vector<eng::IModule*> modules_;
  int before_frames_;
};

class GameBaseTest : public ::testing::Test, public eng::test::EngineFixture {
 protected:
  // Advances the number before stepping, so events of the first step carry 1 and frame 0 is left
  // for what happens inside Boot itself.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      ++rec_.frame;
      Step();
    }
  }
  Recorder rec_;
};

TEST_F(GameBaseTest, StartUpRunsEachStepToItsEndInOrder) {
  const struct Case {
    const char* what;
    int before_frames;
    std::vector<std::pair<std::string, int>> modules;  // name, frames its Init takes
  } cases[] = {
      {"all instant", 0, {{"A", 0}, {"B", 0}}},
      {"slow module delays the next", 0, {{"A", 3}, {"B", 0}, {"C", 2}}},
      {"slow OnBeforeInit delays the modules", 2, {{"A", 1}}},
      {"no modules", 1, {}},
  };
  for (const Case& c : cases) {
    Recorder rec;
    std::vector<std::unique_ptr<FakeModule>> owned;
    eng::test::EngineFixture fresh;  // its own engine and world for each case, gone first
    std::vector<eng::IModule*> list;
    for (const auto& [name, frames] : c.modules) {
      owned.push_back(std::make_unique<FakeModule>(&rec, name, frames));
      list.push_back(owned.back().get());
    }
    FakeGame* game = eng::Boot<FakeGame>("Game", &rec, list, c.before_frames);
    // Ten frames are more than the slowest case needs: 3 + 0 + 2 for its modules and 1 for
    // OnGameStart make 6.
    for (int f = 1; f <= 10; ++f) {
      rec.frame = f;
      fresh.Step();
    }
    std::vector<std::string> expected_order = {"before:begin", "before:end"};
    // The frames each step should take, by name; "start" is 1 because FakeGame::OnGameStart spans
    // one frame.
    std::map<std::string, int> length = {{"before", c.before_frames}, {"start", 1}};
    for (const auto& [name, frames] : c.modules) {
      expected_order.push_back(name + ":begin");
      expected_order.push_back(name + ":end");
      length[name] = frames;
    }
    expected_order.insert(expected_order.end(), {"start:begin", "start:end"});
    std::vector<std::string> order;
    for (const Event& e : rec.events) { order.push_back(e.what); }
    // An ASSERT, because the loop below reads events in begin/end pairs and relies on this exact
    // order.
    ASSERT_EQ(order, expected_order) << c.what;

    EXPECT_EQ(rec.events.front().frame, 0) << c.what << ": start-up begins in Awake";
    // For the slow module case the frames run: before 0 to 0, A 0 to 3, B 3 to 3, C 3 to 5, start
    // 5 to 6. An idle frame between steps would break the equality with the next begin.
    for (size_t i = 0; i + 1 < rec.events.size(); i += 2) {
      const Event& begin = rec.events[i];
      const Event& end = rec.events[i + 1];
      const std::string name = begin.what.substr(0, begin.what.find(':'));
      EXPECT_EQ(end.frame - begin.frame, length[name]) << c.what << ": " << name;
      // the next step begins in the very frame this one ended
      if (i + 2 < rec.events.size()) {
        EXPECT_EQ(rec.events[i + 2].frame, end.frame) << c.what << ": after " << name;
      }
    }
    EXPECT_EQ(game->Phase(), eng::GameBase::StartupPhase::Running) << c.what;
    EXPECT_EQ(game->Modules().size(), c.modules.size()) << c.what;
  }
}

TEST_F(GameBaseTest, EntryObjectIsKeptAcrossLoadsAndIsTheInstance) {
  EXPECT_EQ(eng::GameBase::Instance(), nullptr);
  FakeGame* game = eng::Boot<FakeGame>("Entry", &rec_, std::vector<eng::IModule*>{});
  eng::GameObject* entry = game->gameObject();
  EXPECT_EQ(entry->name(), "Entry");
  EXPECT_EQ(eng::GameBase::Instance(), game);
  EXPECT_TRUE(entry->keptAcrossLoads());
  ASSERT_NE(game->Runner(), nullptr);
  EXPECT_EQ(game->Runner()->gameObject(), entry);

  // An ordinary object for contrast: the unload must take it while the entry object stays. Both
  // are watched through handles, since a raw pointer cannot tell whether its object is gone.
  eng::GameObject* scene_object = world().Create("SceneObject");
  const eng::Handle<eng::GameObject> scene_handle(scene_object);
  const eng::Handle<eng::GameObject> entry_handle(entry);
  world().UnloadScene();
  Frames(1);
  EXPECT_FALSE(scene_handle.IsAlive());
  EXPECT_TRUE(entry_handle.IsAlive());
  EXPECT_EQ(eng::GameBase::Instance(), game);

  // Destroying the entry object must also clear the instance; otherwise Instance() would return a
  // pointer to a destroyed game.
  eng::GameObject::Destroy(entry);
  Frames(1);
  EXPECT_FALSE(entry_handle.IsAlive());
  EXPECT_EQ(eng::GameBase::Instance(), nullptr);
}

TEST_F(GameBaseTest, SecondEntryDoesNotInitialiseModulesAgain) {
  FakeModule module(&rec_, "A", 0);
  // Both games get the same module and recorder, so initialising it twice would leave two
  // "A:begin" events. The second game object still exists, but its phase stays NotStarted and the
  // instance remains the first.
  FakeGame* first = eng::Boot<FakeGame>("Game", &rec_, std::vector<eng::IModule*>{&module});
  FakeGame* second = eng::Boot<FakeGame>("Game2", &rec_, std::vector<eng::IModule*>{&module});
  Frames(3);
  EXPECT_EQ(eng::GameBase::Instance(), first);
  EXPECT_EQ(second->Phase(), eng::GameBase::StartupPhase::NotStarted);
  int inits = 0;
  for (const Event& e : rec_.events) { inits += e.what == "A:begin" ? 1 : 0; }
  EXPECT_EQ(inits, 1);
  EXPECT_TRUE(LogContains("does not start up"));
}

TEST_F(GameBaseTest, FailingOrMissingModuleIsLoggedAndStartUpGoesOn) {
  FakeModule broken(&rec_, "Broken", 1, /*fail=*/true);
  FakeModule after(&rec_, "After", 0);
  // The null entry sits in the middle to show that later modules still run. Broken yields once and
  // then throws, so After and OnGameStart follow and finish within the three frames.
  eng::Boot<FakeGame>("Game", &rec_, std::vector<eng::IModule*>{&broken, nullptr, &after});
  Frames(3);
  std::vector<std::string> order;
  for (const Event& e : rec_.events) { order.push_back(e.what); }
  EXPECT_EQ(order, (std::vector<std::string>{"before:begin", "before:end", "Broken:begin", "After:begin",
                                             "After:end", "start:begin", "start:end"}));
  bool exception_logged = false;
  // The failure has to reach the log as an Exception entry with the thrown text, not just as some
  // line that mentions the module.
  for (const auto& line : LogLines()) {
    if (line.kind == eng::log::LogKind::Exception && line.text.find("Broken") != std::string::npos &&
        line.text.find("Broken broke") != std::string::npos) {
      exception_logged = true;
    }
  }
  EXPECT_TRUE(exception_logged);
  // The index in the message is zero-based: 1 is the null between the two modules.
  EXPECT_TRUE(LogContains("module 1 of the module list is null"));
}

TEST(ModuleName, DefaultsToTheReadableTypeName) {
  struct Plain : eng::IModule {
    eng::Routine Init() override { co_return; }
  };
  // Searches for a part of the name, because the readable name of a type local to a function may
  // carry its enclosing scope. "_Z" is the prefix of mangled symbols in the Itanium C++ ABI.
  EXPECT_NE(Plain().ModuleName().find("Plain"), std::string::npos);
  EXPECT_EQ(Plain().ModuleName().find("_Z"), std::string::npos) << "demangled";
}

}  // namespace
