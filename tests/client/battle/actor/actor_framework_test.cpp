// The actor framework with a small test actor: state switching rules, the enemy action timing,
// the following widget, and the weapon hang point.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/battle/actor/abs_enemy_state.h"
#include "client/battle/actor/abs_npc_com.h"
#include "client/battle/actor/npc_controller.h"
#include "client/battle/actor/npc_vo.h"
#include "client/battle/actor/scene_object_id.h"
#include "client/core/const.h"
#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/timing/schedule_manager.h"
#include "engine/render/camera.h"
#include "engine/rx/disposable.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_root.h"
#include "tests/support/world_test_support.h"

namespace {

using game::AllNpcState;

// [SECTION] a small test actor

struct TestSetting {
  int id = 0;
  // Zero is also what GetWeaponSettingId() answers when the row is gone, so tests that need a real
  // weapon give the row a non-zero id.
  int weapon_id = 0;
  std::string hang;
};

struct TestWeapon {
  explicit TestWeapon(int id) : weaponId(id) {}
  void Dispose() { ++disposed; }
  int weaponId;
  // A count rather than a flag, so a test can tell one Dispose() from two.
  int disposed = 0;
  std::string parentName;  // where the model was hung
};

class TestVo : public game::NpcVo<TestSetting, TestWeapon> {
 public:
  // The lookup captures the table's address, not a copy, so edits to a row show at the next lookup
  // and an erased row gives null. The table must outlive the record.
  TestVo(int setting_id, std::map<int, TestSetting>* table, int unique_id)
      : NpcVo(
            setting_id, [table](int id) { return table->count(id) != 0 ? &table->at(id) : nullptr; },
            unique_id) {}
  int GetTotalHP() const override { return 10; }
  // The row can be erased while the record lives, so both getters check it for null before reading
  // from it.
  int GetWeaponSettingId() const override { return GetSetting() == nullptr ? 0 : GetSetting()->weapon_id; }
  std::string GetWeaponHangPoint() const override {
    return GetSetting() == nullptr ? "" : GetSetting()->hang;
  }

 protected:
  // Builds no model; it notes the name of the transform the base class picked, which is how the
  // hang point test sees the choice.
  void GenerateWeaponModel(TestWeapon& weapon, eng::Transform& parent) override {
    weapon.parentName = parent.gameObject()->name();
  }
};

// Declared ahead because TestState names it as a template argument while TestController in turn
// creates TestState objects.
class TestController;

// Records "enter:<name>" / "exit:<name>"; on_enter runs inside OnEnter.
class TestState : public game::AbsNpcState<TestController> {
 public:
  TestState(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  // The log line is written before on_enter runs, so anything a hook causes appears after the
  // "enter" of its own state.
  void OnEnter() override {
    log_->push_back("enter:" + name_);
    if (on_enter) { on_enter(); }
  }
  void OnExit() override { log_->push_back("exit:" + name_); }
  std::function<void()> on_enter;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A controller with two states, PlayerDownIdle and PlayerUp, writing to one shared log. A null
// record is accepted and gives the controller id 0.
class TestController : public game::NpcController<TestController, TestVo> {
 public:
  TestController(TestVo* vo, std::vector<std::string>* log)
      : NpcController(vo == nullptr ? 0 : vo->uniqueId), vo_(vo) {
    for (auto [type, name] :
         {std::pair{AllNpcState::PlayerDownIdle, "idle"}, std::pair{AllNpcState::PlayerUp, "up"}}) {
      auto state = std::make_unique<TestState>(name, log);
      // The raw pointer is taken before ownership moves into states, since state is empty after
      // the move. Pointers in named are valid only as long as states holds the objects.
      this->named[name] = state.get();
      states[type] = std::move(state);
    }
  }
  TestVo* GetVoData() override { return vo_; }
  eng::Animator* GetCurController() override { return nullptr; }

  // Public so that a test can take the record away in the middle of a run and put it back.
  TestVo* vo_;
  std::map<std::string, TestState*> named;
};

class ActorTest : public world_test::WorldTest {
 protected:
  ActorTest() {
    table_[1] = {1, 7, "body/hand"};
    // Built through Make rather than a plain constructor call: the weapon id comes from an
    // override in TestVo, and a virtual call made while the base is being constructed would not
    // reach it.
    vo_ = TestVo::Make<TestVo>(1, &table_, 3);
  }
  // Declared before vo_ so that it is destroyed after it; the record's lookup points into this
  // table.
  std::map<int, TestSetting> table_;
  std::unique_ptr<TestVo> vo_;
  std::vector<std::string> log_;
};

// [SECTION] switching rules

TEST_F(ActorTest, SwitchingLeavesTheOldStateAndCanSameReEntersTheCurrentOne) {
  TestController c(vo_.get(), &log_);
  // With no current state yet, the controller already counts as disposed; the first switch ends
  // that.
  EXPECT_TRUE(c.IsDispose());
  c.SwitchState(AllNpcState::PlayerDownIdle, true);
  c.SwitchState(AllNpcState::PlayerUp, true);
  c.SwitchState(AllNpcState::PlayerUp, true);
  c.SwitchState(AllNpcState::PlayerUp, false);  // the current state without canSame: ignored
  // The third call leaves and re-enters PlayerUp, adding "exit:up" and "enter:up"; the fourth adds
  // nothing.
  EXPECT_EQ(log_, (std::vector<std::string>{"enter:idle", "exit:idle", "enter:up", "exit:up", "enter:up"}));
  EXPECT_EQ(c.curState, AllNpcState::PlayerUp);
  EXPECT_FALSE(c.IsDispose());
  EXPECT_EQ(c.named["up"]->npcController, &c);
}

TEST_F(ActorTest, ADeadOrMissingRecordEmptiesTheControllerWithoutExitForGood) {
  for (const bool record_gone : {false, true}) {
    SCOPED_TRACE(record_gone ? "record gone" : "record dead");
    log_.clear();
    vo_->isDeath = false;
    TestController c(vo_.get(), &log_);
    c.SwitchState(AllNpcState::PlayerDownIdle, true);
    if (record_gone) {
      c.vo_ = nullptr;
    } else {
      vo_->isDeath = true;
    }
    // This switch finds the record dead or gone. It drops the current state without calling OnExit
    // and marks the controller as stopped, and the requested state is not entered.
    c.SwitchState(AllNpcState::PlayerUp, true);
    EXPECT_TRUE(c.IsDispose());
    EXPECT_TRUE(c.IsStopped());
    // Bringing the record back shows that the stop is remembered by the controller and not worked
    // out again from the record.
    vo_->isDeath = false;
    c.vo_ = vo_.get();
    c.SwitchState(AllNpcState::PlayerUp, true);  // still stopped
    EXPECT_TRUE(c.IsDispose());
    EXPECT_EQ(log_, (std::vector<std::string>{"enter:idle"}));
  }
}

TEST_F(ActorTest, ASwitchAskedInsideAnEnterIsIgnoredAndOneFromATimerWorks) {
  TestController c(vo_.get(), &log_);
  c.named["idle"]->on_enter = [&] {
    // Runs while the switch to PlayerDownIdle is still in progress, so it is dropped and not
    // queued. The timer asks again one frame later, when that switch has finished.
    c.SwitchState(AllNpcState::PlayerUp, true);
    game::ScheduleManager::Inst()->FrameOnce(
        1, game::Action::Token(&c, 1, [&] { c.SwitchState(AllNpcState::PlayerUp, true); }));
  };
  c.SwitchState(AllNpcState::PlayerDownIdle, true);
  EXPECT_EQ(c.curState, AllNpcState::PlayerDownIdle);
  EXPECT_EQ(log_, (std::vector<std::string>{"enter:idle"}));
  // Up to five frames are allowed, so the test does not depend on the exact frame in which the
  // timer fires.
  ASSERT_TRUE(RunUntil([&] { return c.curState == AllNpcState::PlayerUp; }, 5));
  EXPECT_EQ(log_, (std::vector<std::string>{"enter:idle", "exit:idle", "enter:up"}));
  // The flag must be down again after a switch, or every later request would be taken for a nested
  // one.
  EXPECT_FALSE(c.isInChangeing);
}

TEST_F(ActorTest, DisposeExitsTheCurrentStateWhichNeverEntersAgain) {
  TestController c(vo_.get(), &log_);
  c.SwitchState(AllNpcState::PlayerUp, true);
  c.Dispose();
  EXPECT_TRUE(c.IsDispose());
  // Dispose() marks the state object itself, which is why asking for PlayerUp again below leaves
  // the controller without a current state.
  EXPECT_TRUE(c.named["up"]->isDispose);
  c.SwitchState(AllNpcState::PlayerUp, true);
  EXPECT_TRUE(c.IsDispose());  // a disposed state does not become current again
  // Unlike a controller stopped by a dead record, a disposed one can still enter a state that was
  // not current at the time.
  c.SwitchState(AllNpcState::PlayerDownIdle, true);
  EXPECT_EQ(log_, (std::vector<std::string>{"enter:up", "exit:up", "enter:idle"}));
}

TEST_F(ActorTest, ExitEndsTheVisitsSubscriptionsAndHidesTheEffect) {
  TestController c(vo_.get(), &log_);
  eng::GameObject* effect = eng::GameObject::Create("effect");
  TestState* up = c.named["up"];
  up->effectTrans = effect;
  int ticks = 0;
  up->on_enter = [&] {
    // Putting the subscription in listDisposes ties it to this visit: leaving the state disposes
    // the list's entries and empties it.
    up->listDisposes.push_back(eng::rx::EveryUpdate().Subscribe([&](int64_t) { ++ticks; }));
  };
  c.SwitchState(AllNpcState::PlayerUp, true);
  Step(3);
  EXPECT_EQ(ticks, 3);
  c.SwitchState(AllNpcState::PlayerDownIdle, true);
  // Three more frames would bring ticks to 6 if the subscription had survived the exit.
  Step(3);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(up->listDisposes.empty());
  EXPECT_FALSE(effect->activeSelf());
}

// A dead actor's dropped state keeps its subscriptions (a death state's timer must still run),
// but they end with the controller instead of calling into a destroyed state.
TEST_F(ActorTest, ADroppedStatesSubscriptionsEndWithTheController) {
  // Lives outside the block so that it can still be read, and could still be counted up, after the
  // controller is destroyed.
  int ticks = 0;
  {
    TestController c(vo_.get(), &log_);
    TestState* up = c.named["up"];
    up->on_enter = [&] {
      up->listDisposes.push_back(eng::rx::EveryUpdate().Subscribe([&](int64_t) { ++ticks; }));
    };
    c.SwitchState(AllNpcState::PlayerUp, true);
    vo_->isDeath = true;
    // The record is dead, so PlayerUp is dropped without OnExit and its listDisposes is left
    // alone; the next two frames still tick.
    c.SwitchState(AllNpcState::PlayerDownIdle, true);
    Step(2);
    EXPECT_EQ(ticks, 2);
  }
  Step(2);
  EXPECT_EQ(ticks, 2);
}

// [SECTION] enemy action timing

struct TestAction {
  // In seconds, compared with the controller's curStateHasKeepTime.
  float keep_time = 0.0F;
};

class EnemyTestController;

// The action list: moves to the next action, resets the count and asks for its state.
struct TestActionList {
  // Points back to the controller that owns this list; set in that controller's constructor.
  EnemyTestController* controller = nullptr;
  std::vector<std::pair<AllNpcState, float>> actions;
  size_t next = 0;
  // Counts every call, also those made after the last action has been handed out.
  int calls = 0;
  void HandNextAction();
};

class EnemyTestController : public game::NpcController<EnemyTestController, TestVo> {
 public:
  explicit EnemyTestController(TestVo* vo);
  TestVo* GetVoData() override { return vo_; }
  eng::Animator* GetCurController() override { return nullptr; }

  TestVo* vo_;
  std::unique_ptr<TestAction> actionData;
  // Seconds spent on the current action. The code here only resets it; it grows by 1/60 per step
  // while a TimedState is current and the game is not paused.
  float curStateHasKeepTime = 0.0F;
  std::unique_ptr<TestActionList> actionDictController = std::make_unique<TestActionList>();
  std::map<AllNpcState, int> enters;
};

// A state under the action clock. Its OnEnter is not reached when the action's time is already
// used up on entry, so enters counts only the real entries.
class TimedState : public game::AbsEnemyState<EnemyTestController> {
 public:
  explicit TimedState(AllNpcState type) : type_(type) {}
  void OnEnter() override { ++npcController->enters[type_]; }

 private:
  AllNpcState type_;
};

// Derives from the plain state base, so the action clock rests while it is current.
class UntimedState : public game::AbsNpcState<EnemyTestController> {
 public:
  void OnEnter() override { ++npcController->enters[AllNpcState::EnemyChangeBullet]; }
};

// Defined after the state classes because it creates them, while their OnEnter bodies need the
// complete controller class.
EnemyTestController::EnemyTestController(TestVo* vo) : NpcController(vo->uniqueId), vo_(vo) {
  states[AllNpcState::EnemyIdle] = std::make_unique<TimedState>(AllNpcState::EnemyIdle);
  states[AllNpcState::EnemyAttack] = std::make_unique<TimedState>(AllNpcState::EnemyAttack);
  states[AllNpcState::EnemyChangeBullet] = std::make_unique<UntimedState>();
  actionDictController->controller = this;
}

void TestActionList::HandNextAction() {
  ++calls;
  if (next >= actions.size()) { return; }
  // The index moves on before SwitchState, because entering a state whose time is used up calls
  // this function again from inside that switch. Without that order the same action would be
  // handed out again.
  const auto [state, keep] = actions[next++];
  // The count and the new duration must be in place before the switch, since the state looks at
  // them as it is entered.
  controller->curStateHasKeepTime = 0.0F;
  controller->actionData = std::make_unique<TestAction>(TestAction{keep});
  controller->SwitchState(state, true);
}

TEST_F(ActorTest, TheActionCountContinuesAcrossReEntriesAndStopsWhileUntimedOrPaused) {
  EnemyTestController c(vo_.get());
  c.actionDictController->actions = {{AllNpcState::EnemyAttack, 0.5F}, {AllNpcState::EnemyIdle, 10.0F}};
  c.actionDictController->HandNextAction();
  ASSERT_EQ(c.curState, AllNpcState::EnemyAttack);
  Step(12);
  // 12 steps at 60 per second are 0.2 s.
  EXPECT_NEAR(c.curStateHasKeepTime, 12.0F / 60.0F, 1e-4F);
  c.SwitchState(AllNpcState::EnemyChangeBullet, true);  // reload: the count rests
  Step(30);
  game::Const::SetPauseReason(game::PauseReason::Menu, true);
  // Returning to the attack re-enters the state but keeps the 0.2 s already counted. The 30 steps
  // before it were untimed and the 30 after it are paused, so none of them count.
  c.SwitchState(AllNpcState::EnemyAttack, true);
  Step(30);
  EXPECT_NEAR(c.curStateHasKeepTime, 12.0F / 60.0F, 1e-4F);
  game::Const::SetPauseReason(game::PauseReason::Menu, false);
  // 12 + 17 = 29 counted steps, about 0.483 s, which is still short of the 0.5 s the action lasts.
  Step(17);
  EXPECT_EQ(c.actionDictController->calls, 1);
  Step(1);  // 30 counted steps: 0.5 s
  EXPECT_EQ(c.actionDictController->calls, 2);
  EXPECT_EQ(c.curState, AllNpcState::EnemyIdle);
  EXPECT_EQ(c.enters[AllNpcState::EnemyAttack], 2);
}

TEST_F(ActorTest, AnActionOfDurationZeroLeavesTheEnemyInItsStateWithoutTimerOrEnterWork) {
  EnemyTestController c(vo_.get());
  c.actionDictController->actions = {{AllNpcState::EnemyIdle, 0.0F}, {AllNpcState::EnemyAttack, 1.0F}};
  c.actionDictController->HandNextAction();
  // Entering Idle found its time used up: the list moved on to Attack, whose switch was ignored.
  EXPECT_EQ(c.curState, AllNpcState::EnemyIdle);
  EXPECT_FALSE(c.IsDispose());
  // The first call is the test's own. The second comes from inside the switch to EnemyIdle, where
  // 0 s counted already meets a duration of 0 s; it stores the next action's 1.0 s even though its
  // state is refused.
  EXPECT_EQ(c.actionDictController->calls, 2);
  ASSERT_NE(c.actionData, nullptr);
  EXPECT_FLOAT_EQ(c.actionData->keep_time, 1.0F);
  EXPECT_EQ(c.enters[AllNpcState::EnemyIdle], 0);
  EXPECT_TRUE(c.GetCurStateInfo()->listDisposes.empty());
  // 90 steps are 1.5 s, longer than the stored 1.0 s. The count stays at 0 because the skipped
  // entry left no per-frame subscription behind.
  Step(90);
  EXPECT_FLOAT_EQ(c.curStateHasKeepTime, 0.0F);
  EXPECT_EQ(c.actionDictController->calls, 2);
}

// [SECTION] following widget

class UI_TestFollow : public eng::ui::UIComponent {
 public:
  static std::shared_ptr<eng::ui::UIComponent> CreateInstance() { return std::make_shared<UI_TestFollow>(); }
};

class TestFollowCom : public game::AbsNpcCom<UI_TestFollow> {};

// Adds a main camera and an actor ten units in front of it, so the expected widget position
// follows from the screen size alone.
class FollowTest : public ActorTest {
 protected:
  FollowTest() {
    eng::GameObject* cam = eng::GameObject::Create("camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<eng::Camera>();
    actor_ = eng::GameObject::Create("actor");
    actor_->transform().SetPosition({0.0F, 0.0F, 10.0F});  // the screen's centre
  }
  eng::GameObject* actor_;
};

TEST_F(FollowTest, TheWidgetFollowsSixtyUnitsAboveTheModelEveryThirdFrame) {
  TestFollowCom com;
  ASSERT_NE(com.GetCom(), nullptr);
  eng::ui::UIRoot::Inst().AddChild(com.GetCom());
  // Hidden first, so that becoming visible proves a refresh took place.
  com.GetCom()->SetVisible(false);
  com.selfGo = actor_;
  com.Init();
  EXPECT_FALSE(com.isDispose);
  ASSERT_TRUE(RunUntil([&] { return com.GetCom()->visible(); }, 4));
  EXPECT_NEAR(com.GetCom()->x(), 320.0F, 0.5F);
  // Half of the 1136 high screen is 568. UI y grows downwards, so 60 less lies above the model.
  EXPECT_NEAR(com.GetCom()->y(), 568.0F - 60.0F, 0.5F);

  game::Const::SetPauseReason(game::PauseReason::Menu, true);
  actor_->transform().SetPosition({1.0F, 0.0F, 10.0F});
  // Six frames would hold two refreshes if the pause did not stop them.
  Step(6);
  EXPECT_NEAR(com.GetCom()->x(), 320.0F, 0.5F);  // paused: no refresh
  game::Const::SetPauseReason(game::PauseReason::Menu, false);
  Step(3);
  EXPECT_GT(com.GetCom()->x(), 330.0F);  // screen right is +x here
}

TEST_F(FollowTest, TheWidgetDisposesItselfWhenTheModelGoesOrTheBattleWidgetsAreDisposed) {
  // 0 deactivates the model, 1 destroys it, and 2 sends the notice that disposes the battle
  // widgets while the model stays.
  for (const int how : {0, 1, 2}) {
    SCOPED_TRACE(how);
    TestFollowCom com;
    eng::ui::UIRoot::Inst().AddChild(com.GetCom());
    eng::GameObject* model = eng::GameObject::Create("model");
    model->transform().SetPosition({0.0F, 0.0F, 10.0F});
    com.selfGo = model;
    com.Init();
    Step(3);
    ASSERT_TRUE(com.GetCom()->visible());
    if (how == 0) { model->SetActive(false); }
    if (how == 1) { eng::GameObject::Destroy(model); }
    if (how == 2) { game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_DISPOSE); }
    // The widget refreshes every third frame, so three steps are enough for it to notice that the
    // model has gone.
    Step(3);
    EXPECT_TRUE(com.isDispose);
    EXPECT_FALSE(com.GetCom()->visible());
    EXPECT_EQ(com.GetCom()->parent(), nullptr);
    EXPECT_TRUE(com.listDisposes.empty());
    // The observer went with it: another notice does nothing, and the widget can be reused.
    game::MsgCenter::N(game::TypeMsgIds::GAME_BATTLE_DISPOSE);
    eng::ui::UIRoot::Inst().AddChild(com.GetCom());
    // Reuse needs a live model and a place in the UI tree again, because disposing removed the
    // widget from its parent.
    com.selfGo = actor_;
    com.Init();
    Step(3);
    EXPECT_FALSE(com.isDispose);
    EXPECT_TRUE(com.GetCom()->visible());
    com.Dispose();
  }
}

// [SECTION] weapon hang point

TEST_F(ActorTest, TheWeaponHangsOnItsPathOrTheFirstChildWithAWarning) {
  struct Case {
    std::string hang;
    bool with_children;
    std::string parent;  // "" when no model is made
    bool warns;
  };
  // A path that is not found falls back to the model's first child: "body/claw" hangs the weapon
  // on "body" and warns. Without children there is nothing to fall back to, so it warns and makes
  // no model. An empty path asks for no model and gives no warning.
  const std::vector<Case> cases = {
      {"body/hand", true, "hand", false},
      {"", true, "", false},
      {"body/claw", true, "body", true},
      {"body/claw", false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hang + (c.with_children ? " with children" : " bare"));
    ClearLog();
    table_[1].hang = c.hang;
    // A fresh record for each case, so parentName starts empty and disposed starts at 0.
    auto vo = TestVo::Make<TestVo>(1, &table_, 5);
    EXPECT_EQ(vo->weaponVo->weaponId, 7);  // from the concrete record's row
    eng::GameObject* model = eng::GameObject::Create("model");
    if (c.with_children) {
      eng::GameObject* body = eng::GameObject::Create("body");
      body->transform().SetParent(&model->transform(), false);
      eng::GameObject::Create("hand")->transform().SetParent(&body->transform(), false);
    }
    vo->SetSelfGo(model);
    EXPECT_EQ(vo->GetSelfGo(), model);
    EXPECT_EQ(vo->weaponVo->parentName, c.parent);
    // The search text must match the log exactly, including its full-width colon.
    EXPECT_EQ(LogContains("cant find weaponRootPath hang_parent_path：" + c.hang), c.warns);
    vo->Dispose();
    EXPECT_EQ(vo->weaponVo->disposed, 1);
    eng::GameObject::Destroy(model);
  }
}

TEST_F(ActorTest, SettingsAreLookedUpAnewAndAGoneModelReadsAsNull) {
  EXPECT_EQ(vo_->GetSetting()->hang, "body/hand");
  // The pointer from GetSetting() leads into the table and is not kept across the erase below;
  // each check asks for the row again.
  table_[1].hang = "arm";
  EXPECT_EQ(vo_->GetSetting()->hang, "arm");
  table_.erase(1);
  EXPECT_EQ(vo_->GetSetting(), nullptr);
  eng::GameObject* model = eng::GameObject::Create("model");
  vo_->SetSelfGo(model);
  eng::GameObject::Destroy(model);
  // The record reads a destroyed model as null instead of handing out the old pointer.
  Step(1);
  EXPECT_EQ(vo_->GetSelfGo(), nullptr);
}

}  // namespace

namespace {

TEST_F(ActorTest, ARecordIsFoundBackOnlyFromAnActiveObjectNamedByItsId) {
  struct Case {
    std::string name;
    bool active;
    std::optional<int> id;
  };
  // The whole name must be a number, with an optional sign. Zero and negative ids are valid, so
  // failure is an empty optional rather than a special id. 99999999999 is above the int limit of
  // 2147483647 and gives no id instead of a wrapped one.
  const std::vector<Case> cases = {
      {"12", true, 12},
      {"0", true, 0},
      {"-3", true, -3},
      {"+7", true, 7},
      {"12", false, std::nullopt},
      {"enemy_a", true, std::nullopt},
      {"12a", true, std::nullopt},
      {" 12", true, std::nullopt},
      {"", true, std::nullopt},
      {"99999999999", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::GameObject* go = eng::GameObject::Create(c.name);
    go->SetActive(c.active);
    EXPECT_EQ(game::SceneObjectId::Parse(go), c.id);
    eng::GameObject::Destroy(go);
  }
  EXPECT_EQ(game::SceneObjectId::Parse(nullptr), std::nullopt);
}

}  // namespace
