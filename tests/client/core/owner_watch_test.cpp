// Registrations left behind by an owner that goes: a module destroyed with a message handler
// and a timer still registered is reported by name, one that removes them is not, and the
// message center reports what is left when it goes itself.
#include "client/core/owner_watch.h"

#include <gtest/gtest.h>

#include "client/core/msg_center.h"
#include "client/core/singleton.h"
#include "client/timing/schedule_manager.h"
#include "tests/support/log_capture.h"

namespace game {
namespace {

constexpr std::string_view kPing = "owner_watch_ping";

struct Forgetful : Singleton<Forgetful> {
  void OnCreate() override {
    MsgCenter::A(kPing, this, this, &Forgetful::OnPing, "OnPing");
    ScheduleManager::Inst()->Loop(100, Action::Of(this, &Forgetful::Tick, "Tick"));
  }
  void OnPing() {}
  void Tick() {}
};

struct Tidy : Singleton<Tidy> {
  void OnCreate() override {
    MsgCenter::A(kPing, this, this, &Tidy::OnPing, "OnPing");
    ScheduleManager::Inst()->Loop(100, Action::Of(this, &Tidy::Tick, "Tick"));
  }
  ~Tidy() override {
    MsgCenter::R(kPing, this);
    ScheduleManager::Inst()->clearAll(this);
  }
  void OnPing() {}
  void Tick() {}
};

TEST(OwnerWatch, AModuleThatGoesWithRegistrationsLeftIsReportedByName) {
  if constexpr (!owner_watch::kEnabled) { GTEST_SKIP() << "release build: the checks are compiled away"; }
  SingletonRegistry::DestroyAll();
  eng::test::LogCapture log;
  MsgCenter::Inst();
  ScheduleManager::Inst();
  Forgetful::Inst();
  Tidy::Inst();
  SingletonRegistry::DestroyAll();
  EXPECT_EQ(log.Count("MsgCenter: game::(anonymous namespace)::Forgetful is gone but still registered: "
                      "'owner_watch_ping' Forgetful:OnPing"),
            1);
  EXPECT_EQ(log.Count("ScheduleManager: game::(anonymous namespace)::Forgetful is gone but still registered: "
                      "timer 'Tick'"),
            1);
  EXPECT_EQ(log.Count("Tidy"), 0) << "an owner that cleaned up is not reported";
  EXPECT_EQ(log.Count("MsgCenter: still registered at teardown: 'owner_watch_ping' Forgetful:OnPing"), 1);
}

}  // namespace
}  // namespace game
