// The keyed state machine: Exit before Enter, the Enter line after Enter, re-entering the
// current state, and a refused switch to a key without a state.
#include "client/core/bo_state.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/singleton_bo_state.h"
#include "engine/log/log.h"

namespace game {
namespace {

// Runs a two-state machine and compares the exact sequence of state calls and log lines it
// produces. StepA and StepB append their calls to g_seq, and the fixture's log handler appends the
// machine's lines to the same vector. Missing has the value 2 and gets no state, which the refusal
// test relies on.
enum class Step { First, Second, Missing };

// Records calls and log lines in one sequence, so their order is checked together.
std::vector<std::string> g_seq;
std::mutex g_mutex;

struct StepA : IState {
  void Enter(std::any param) override {
    // The cast throws for any other type, so callers pass a std::string and not a bare literal.
    g_seq.push_back("A.Enter " + (param.has_value() ? std::any_cast<std::string>(param) : std::string("-")));
  }
  void Exit() override { g_seq.push_back("A.Exit"); }
};
struct StepB : IState {
  void Enter(std::any) override { g_seq.push_back("B.Enter"); }
  void Exit() override { g_seq.push_back("B.Exit"); }
};

struct Machine : SingletonBOState<Machine, Step> {
  void OnCreate() override {
    AddState(Step::First, std::make_unique<StepA>());
    AddState(Step::Second, std::make_unique<StepB>());
  }
};

class BOStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Destroying the singletons first makes Machine::Inst() build a machine with no current state,
    // whatever ran before.
    SingletonRegistry::DestroyAll();
    g_seq.clear();
    eng::log::SetConsoleEnabled(false);
    token_ = eng::log::AddHandler([](const std::string& text, const std::string&, eng::log::LogKind kind) {
      std::lock_guard lock(g_mutex);
      g_seq.push_back((kind == eng::log::LogKind::Error ? "error: " : "") + text);
    });
  }
  void TearDown() override {
    // The handler goes before the singletons do, so nothing logged during their destruction
    // reaches g_seq.
    eng::log::RemoveHandler(token_);
    eng::log::SetConsoleEnabled(true);
    SingletonRegistry::DestroyAll();
  }
  uint64_t token_ = 0;
};

// The first switch has no state to leave and adds two entries; the other two add four each, ten in
// all.
TEST_F(BOStateTest, EntersBeforeTheEnterLineAndExitsBeforeTheExitLine) {
  Machine* m = Machine::Inst();
  m->SwitchState(Step::First, std::string("p"));
  m->SwitchState(Step::Second);
  m->SwitchState(Step::Second);
  EXPECT_EQ(g_seq, (std::vector<std::string>{
                       "A.Enter p", "------- StepA ---------- Enter", "A.Exit",
                       "------- StepA ---------- Exit", "B.Enter", "------- StepB ---------- Enter", "B.Exit",
                       "------- StepB ---------- Exit", "B.Enter", "------- StepB ---------- Enter"}));
}

TEST_F(BOStateTest, SwitchToAKeyWithoutAStateChangesNothing) {
  Machine* m = Machine::Inst();
  m->SwitchState(Step::First);
  IState* before = m->StateCurrent();
  g_seq.clear();
  m->SwitchState(Step::Missing);
  EXPECT_EQ(m->StateCurrent(), before);
  ASSERT_EQ(g_seq.size(), 1u);
  // rfind with position 0 tests only the start of the text, where the handler puts its error mark.
  EXPECT_EQ(g_seq[0].rfind("error: ", 0), 0u) << g_seq[0];
  EXPECT_NE(g_seq[0].find('2'), std::string::npos) << "names the key: " << g_seq[0];
}

}  // namespace
}  // namespace game
