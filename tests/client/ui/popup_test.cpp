// The popup stack (keep-last, reopening, closing all), the shared blocker's place, alerts
// above popups, the alert panel's buttons and the alert queue, alert tasks, and the two
// opening animations. Everything goes through the messages, as game code does.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "client/core/ref.h"
#include "client/timing/coroutine_manager.h"
#include "client/ui/abs_popup.h"
#include "client/ui/alert_common.h"
#include "client/ui/alert_helper.h"
#include "client/ui/global_helper.h"
#include "client/ui/panel_alert.h"
#include "client/ui/popup_alert_manager.h"
#include "client/ui/popup_manager.h"
#include "client/ui/poupu_animate_down_up.h"
#include "client/ui/view_manager.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_text_field.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

using game::GlobalHelper;
using game::IPopup;
using game::PopupAlertManager;
using game::PopupClass;
using game::PopupManager;
using game::TypeAlertBtn;
using game::ViewManager;

// Opens and closes popups and alerts through GlobalHelper, then checks what the two managers hold,
// how the children of the panel and alert layers are ordered, and which hooks ran. The test popups
// append their hook names to this one shared list, and the PopupTest constructor empties it, so
// each of its tests reads only its own events. That constructor also hands the same ViewManager to
// both managers, which has to happen before a panel or alert is opened. Time moves only through
// Step, so a check made straight after a call sees the state before the next frame.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A small popup that records its hooks; N tells the classes apart.
template <int N>
class TestPopup : public game::AbsPopup {
 public:
  // Every N has its own copy. It keeps the param of the latest OnPopup and is not reset between
  // tests, so read it only after opening the popup.
  static inline std::any lastParam;
  // The base InitAll runs last, so the display, its name, its size and the full-screen flag are
  // already set when it starts.
  void InitAll() override {
    display = std::make_shared<eng::ui::UIComponent>();
    display->SetName(Name());
    _isFullScreen = false;
    display->SetSize(200, 100);
    AbsPopup::InitAll();
  }
  // Serves both as the component name seen in the layers and as the prefix of recorded events, so
  // N = 1 gives "P1" and "P1.OnPopup".
  static std::string Name() { return "P" + std::to_string(N); }
  void OnPopup(const std::any& param) override {
    lastParam = param;
    Events().push_back(Name() + ".OnPopup");
  }
  void OnPopdown() override { Events().push_back(Name() + ".OnPopdown"); }
  void OnHide() override { Events().push_back(Name() + ".OnHide"); }
  void OnShow() override { Events().push_back(Name() + ".OnShow"); }
};
// A non-modal popup: no blocker of its own.
class FreePopup : public TestPopup<4> {
 public:
  // The flag is set after the base call, so nothing in the base initialisation can overwrite it.
  void InitAll() override {
    TestPopup<4>::InitAll();
    _isModal = false;
  }
};
using A = TestPopup<1>;
using B = TestPopup<2>;
using C = TestPopup<3>;

class PopupTest : public UiClientTest {
 protected:
  PopupTest() {
    Events().clear();
    vm = ViewManager::Inst();
    PopupManager::Inst()->Init(vm);
    PopupAlertManager::Inst()->Init(vm);
  }
  template <class T>
  IPopup* Inst() {
    // Looks the popup up by its class, so a test can reach the instance the manager holds without
    // creating one itself.
    return PopupManager::Inst()->GetInstance(PopupClass::Of<T>());
  }
  // Names of the panel layer's children, bottom first ("B" is the blocker).
  std::string PanelLayer() const { return Names(*vm->gameView->layerPanel); }
  std::string AlertLayer() const { return Names(*vm->gameView->layerAlert); }
  static std::string Names(const eng::ui::UIComponent& layer) {
    std::string out;
    for (const auto& child : layer.children()) {
      // The blocker is shortened to "B", which cannot clash with a test popup since those names
      // all start with "P".
      out += (out.empty() ? "" : " ") + (child->name() == "ModalBlocker" ? std::string("B") : child->name());
    }
    return out;
  }
  // Lists the stack from front to back, so the last name is the popup opened most recently.
  std::string Stack() const {
    std::string out;
    for (IPopup* p : PopupManager::Inst()->popupStack) { out += (out.empty() ? "" : " ") + p->Com()->name(); }
    return out;
  }
  ViewManager* vm = nullptr;
};

TEST_F(PopupTest, KeepLastHidesTheOldPopupAndBringsItBackWithTheBlockerBeneathIt) {
  GlobalHelper::OpenPanel<A>(std::string("hello"));
  EXPECT_EQ(std::any_cast<std::string>(A::lastParam), "hello");
  GlobalHelper::OpenPanel<B>({}, true);
  // The hidden P1 stays in the layer. Only the single blocker moves, to sit directly beneath the
  // new top popup.
  EXPECT_EQ(PanelLayer(), "P1 B P2");
  EXPECT_FALSE(Inst<A>()->Com()->visible());
  GlobalHelper::CloslastPanel();
  EXPECT_EQ(PanelLayer(), "B P1");
  EXPECT_TRUE(Inst<A>()->Com()->visible());
  // The order matters as much as the content: the old popup hides before the new one pops up, and
  // the closing one pops down before the old one shows again.
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"P1.OnPopup", "P1.OnHide", "P2.OnPopup", "P2.OnPopdown", "P1.OnShow"}));
  EXPECT_FALSE(GlobalHelper::IsPanelOpen<B>());
  EXPECT_FALSE(GlobalHelper::IsPanelOpen<C>());  // never opened
  EXPECT_TRUE(GlobalHelper::IsPanelOpen<A>());
}

TEST_F(PopupTest, WithoutKeepLastTheCurrentPopupClosesFirst) {
  GlobalHelper::OpenPanel<A>();
  GlobalHelper::OpenPanel<B>();
  EXPECT_EQ(Events(), (std::vector<std::string>{"P1.OnPopup", "P1.OnPopdown", "P2.OnPopup"}));
  EXPECT_EQ(Stack(), "P2");
  EXPECT_EQ(PanelLayer(), "B P2");
  GlobalHelper::OpenPanel<B>();  // already current: nothing
  EXPECT_EQ(Events().size(), 3U);
  // The log line carries the C++ class name, not the display name "P2".
  EXPECT_TRUE(LogContains("OnPanelOpen TestPopup<2>"));
}

TEST_F(PopupTest, ReopeningAPopupMovesItToTheTopOfTheStack) {
  GlobalHelper::OpenPanel<A>({}, true);
  GlobalHelper::OpenPanel<B>({}, true);
  GlobalHelper::OpenPanel<C>({}, true);
  // P1 is at the bottom of P1 P2 P3 here. Reopening takes it out of its old place instead of
  // adding a second entry, which leaves P2 P3 P1.
  GlobalHelper::OpenPanel<A>({}, true);
  EXPECT_EQ(Stack(), "P2 P3 P1");
  EXPECT_EQ(PanelLayer(), "P2 P3 B P1");
  GlobalHelper::CloslastPanel();
  EXPECT_EQ(PopupManager::Inst()->popupCurrent, Inst<C>());
  EXPECT_EQ(PanelLayer(), "P2 B P3");
  GlobalHelper::CloslastPanel();
  EXPECT_EQ(PopupManager::Inst()->popupCurrent, Inst<B>());
  EXPECT_TRUE(Inst<B>()->Com()->visible());

  // Only P2 is still open at this point, so the events that follow start with its OnHide.
  Events().clear();
  GlobalHelper::OpenPanel<A>({}, true);
  GlobalHelper::OpenPanel<C>({}, true);
  GlobalHelper::CloseAllPanel();
  // Closing all goes from the top down: P3, P1, P2. No OnShow appears between them, so a popup
  // uncovered on the way is not shown again just to be closed.
  EXPECT_EQ(Events(), (std::vector<std::string>{"P2.OnHide", "P1.OnPopup", "P1.OnHide", "P3.OnPopup",
                                                "P3.OnPopdown", "P1.OnPopdown", "P2.OnPopdown"}));
  // An empty layer means that the blocker has left along with the last popup.
  EXPECT_EQ(PanelLayer(), "");
  EXPECT_FALSE(PopupManager::Inst()->IsPopuping());
  GlobalHelper::CloslastPanel();  // nothing open: nothing happens
  EXPECT_EQ(Events().size(), 7U);
}

TEST_F(PopupTest, ClosingANonModalPopupOverAModalOneLeavesTheBlockerBeneathTheModal) {
  GlobalHelper::OpenPanel<A>();
  // P4 brings no blocker, so the one in the layer still belongs to P1 while P4 lies on top.
  GlobalHelper::OpenPanel<FreePopup>({}, true);
  GlobalHelper::CloslastPanel();
  EXPECT_EQ(PanelLayer(), "B P1") << "the blocker dims what lies under the modal popup, not the popup";
  GlobalHelper::OpenPanel<B>({}, true);
  GlobalHelper::OpenPanel<FreePopup>({}, true);
  GlobalHelper::CloslastPanel();
  // With two modal popups left, the blocker belongs under the upper one, P2, and not under P1.
  EXPECT_EQ(PanelLayer(), "P1 B P2");
}

// Does without the fixture, whose constructor would already have called Init and so hidden the
// state before it.
TEST(PopupInitTest, SecondInitAndMissingHelperAreReported) {
  game::test::ClientHarness harness(NotBooted());
  ResetToolkit();
  GlobalHelper::OpenPanel<A>();  // before Init: nobody listens
  EXPECT_FALSE(PopupManager::Inst()->IsPopuping());
  PopupManager::Inst()->AddPopup(nullptr, false, {});
  EXPECT_TRUE(harness.LogContains("PopupManager not inited!"));
  PopupManager::Inst()->Init(ViewManager::Inst());
  PopupManager::Inst()->Init(ViewManager::Inst());
  // Two calls to Init give exactly one message: the first is accepted in silence and the second is
  // reported.
  EXPECT_EQ(harness.LogCount("PopupManager already Inited!"), 1);
  // A PopupManager that outlived this test would turn the next fixture's Init into a second one.
  game::SingletonRegistry::DestroyAll();
  harness.ShutdownEngine();
}

// [SECTION] alerts

TEST_F(PopupTest, AnAlertSitsAbovePopupsAndTheirBlockerAndOutlivesThem) {
  GlobalHelper::OpenPanel<A>();
  GlobalHelper::Alert("note", {});
  // The manager hands out an IPopup, while the buttons and texts belong to PanelAlert. The cast
  // gives null both when no alert is open and when it is of another type, hence the assertion
  // before any use.
  auto* alert = dynamic_cast<game::PanelAlert*>(PopupAlertManager::Inst()->popupAlertCurent);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(AlertLayer(), "B PanelAlert");
  // Siblings are drawn in child order, so the higher index puts the whole alert layer over the
  // panel layer.
  EXPECT_GT(root().GetChildIndex(vm->gameView->layerAlert.get()),
            root().GetChildIndex(vm->gameView->layerPanel.get()));
  GlobalHelper::CloslastPanel();
  EXPECT_EQ(AlertLayer(), "B PanelAlert");
  EXPECT_TRUE(LogContains("OnAlertOpen AlertCommon"));
}

TEST_F(PopupTest, TheAlertBlockerStaysBeneathTheTopAlertWhenAnotherCloses) {
  GlobalHelper::Alert("first", {});
  IPopup* first = PopupAlertManager::Inst()->popupAlertCurent;
  ASSERT_NE(first, nullptr);
  // Put the blocker back beneath the one alert, as a closing alert above it does.
  vm->AddAlertAt(vm->ModalBlockerAlert(), first->GetPopIndex());
  // The blocker is already below the alert when it is added again. Lifting it out first shifts the
  // alert down by one, so an insertion index that ignored this would leave the blocker on top.
  EXPECT_EQ(AlertLayer(), "B PanelAlert");
}

TEST_F(PopupTest, AlertButtonRunsTheCallbackBeforeClosingAndReturnsTheContent) {
  auto& pool = game::AlertCommon::alertCommonPool();
  // One content is taken and given back: the free count ends where it was (at least 1).
  const int free_before = std::max(pool.countInactive(), 1);
  bool open_in_callback = false;
  std::vector<TypeAlertBtn> clicks;
  GlobalHelper::AlertYesNo("Quit", "Leave the battle?", [&](TypeAlertBtn b) {
    clicks.push_back(b);
    // An alert that is still current here proves that the callback runs before the panel closes.
    open_in_callback = PopupAlertManager::Inst()->popupAlertCurent != nullptr;
  });
  auto* alert = dynamic_cast<game::PanelAlert*>(PopupAlertManager::Inst()->popupAlertCurent);
  ASSERT_NE(alert, nullptr);
  Step(20);
  TapObject(*alert->Button(TypeAlertBtn::No));
  // The tap goes through the same pointer, so the panel object has to outlive its closing.
  TapObject(*alert->Button(TypeAlertBtn::No));  // the panel is gone: nothing more
  EXPECT_EQ(clicks, std::vector<TypeAlertBtn>{TypeAlertBtn::No});
  EXPECT_TRUE(open_in_callback);
  EXPECT_EQ(PopupAlertManager::Inst()->popupAlertCurent, nullptr);
  EXPECT_EQ(AlertLayer(), "");
  EXPECT_EQ(pool.countInactive(), free_before);
}

TEST_F(PopupTest, AlertPanelShowsOneButtonPerBitInOneEvenRow) {
  struct Case {
    int mask;
    std::vector<TypeAlertBtn> shown;
  };
  // The masks add up bits: 3 is Yes (1) plus No (2), 12 is Comfirm and Cancel together, and 15 is
  // all four.
  const Case cases[] = {
      {1, {TypeAlertBtn::Yes}},
      {3, {TypeAlertBtn::Yes, TypeAlertBtn::No}},
      {12, {TypeAlertBtn::Comfirm, TypeAlertBtn::Cancel}},
      {15, {TypeAlertBtn::Yes, TypeAlertBtn::No, TypeAlertBtn::Comfirm, TypeAlertBtn::Cancel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    GlobalHelper::Alert(game::AlertCommon::Create("Title", "Body", {}, c.mask));
    auto* alert = dynamic_cast<game::PanelAlert*>(PopupAlertManager::Inst()->popupAlertCurent);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(dynamic_cast<eng::ui::UITextField*>(alert->titleText())->text(), "Title");
    EXPECT_EQ(dynamic_cast<eng::ui::UITextField*>(alert->contentText())->text(), "Body");
    std::vector<TypeAlertBtn> shown;
    // Holds the space before each visible button and the space after the last, so n buttons give n
    // + 1 gaps. Mask 3 gives three: left edge to Yes, Yes to No, No to right edge.
    std::vector<float> gaps;
    float right = 0.0F;
    // The gaps come out right only if kButtons runs in the same order as the buttons stand from
    // left to right.
    for (TypeAlertBtn type : game::PanelAlert::kButtons) {
      auto* button = alert->Button(type);
      if (!button->visible()) { continue; }
      shown.push_back(type);
      gaps.push_back(button->x() - right);
      right = button->x() + button->width();
    }
    gaps.push_back(alert->Com()->width() - right);
    EXPECT_EQ(shown, c.shown);
    for (float gap : gaps) { EXPECT_NEAR(gap, gaps.front(), 0.01F); }
    // Without this the next alert would wait in the queue, and the next case would check the old
    // panel.
    GlobalHelper::CloseAlert();
  }
}

TEST_F(PopupTest, AnAlertOpenedWhileItsPanelIsShownWaitsItsTurn) {
  std::vector<std::string> answers;
  GlobalHelper::Alert("first", [&](TypeAlertBtn) { answers.push_back("first"); });
  auto routine_done = std::make_shared<bool>(false);
  auto* cm = game::CoroutineManager::Inst();
  // The flag is passed as a parameter, which the coroutine frame keeps. A capture would live in
  // the temporary lambda, which is destroyed before the routine resumes.
  cm->StartCoroutine([](std::shared_ptr<bool> done) -> eng::Routine {
    co_yield GlobalHelper::AlertCoroutine("second", "waits");
    *done = true;
  }(routine_done));
  // No Step has run yet, so starting the routine already carried it as far as queueing its alert.
  EXPECT_EQ(PopupAlertManager::Inst()->PendingCount(), 1U);
  auto* alert = dynamic_cast<game::PanelAlert*>(PopupAlertManager::Inst()->popupAlertCurent);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->content()->Content(), "first");

  Step(20);
  TapObject(*alert->Button(TypeAlertBtn::Yes));
  EXPECT_EQ(answers, std::vector<std::string>{"first"});
  // The same PanelAlert object is used again with new content, so the pointer taken earlier stays
  // good for the second tap.
  ASSERT_EQ(PopupAlertManager::Inst()->popupAlertCurent, alert);  // the queued one is shown
  EXPECT_EQ(alert->content()->Content(), "waits");
  EXPECT_EQ(AlertLayer(), "B PanelAlert");
  EXPECT_FALSE(*routine_done);
  Step(20);
  TapObject(*alert->Button(TypeAlertBtn::Yes));
  // The routine goes on during a frame, not within the click, so it needs steps before the flag is
  // set.
  Step(2);
  EXPECT_TRUE(*routine_done);
  EXPECT_EQ(PopupAlertManager::Inst()->PendingCount(), 0U);
  EXPECT_EQ(AlertLayer(), "");
}

TEST_F(PopupTest, YesNoTaskEndsTheFrameAfterTheClickWithTheButton) {
  // Shared between the test and the routine, and starts at None so that a written answer can be
  // told apart.
  auto ret = std::make_shared<game::Ref<TypeAlertBtn>>(TypeAlertBtn::None);
  const eng::RoutineHandle handle =
      GlobalHelper::StartCoroutine(GlobalHelper::AlertYesNoCoroutine(ret, "Q", "?"));
  auto* runner = game::CoroutineManager::Inst()->runner();
  auto* alert = dynamic_cast<game::PanelAlert*>(PopupAlertManager::Inst()->popupAlertCurent);
  ASSERT_NE(alert, nullptr);
  Step(5);
  EXPECT_TRUE(runner->IsRunning(handle));
  // Emits the click directly, without a tap or its frames, so the next checks can tell what
  // happens in the click from what happens a frame later.
  alert->Button(TypeAlertBtn::Yes)->onClick.Emit(*std::make_unique<eng::ui::EventContext>());
  EXPECT_EQ(ret->Value(), TypeAlertBtn::Yes);
  Step(1);
  EXPECT_FALSE(runner->IsRunning(handle));

  std::vector<TypeAlertBtn> seen;
  auto sub = game::AlertHelper::ObservableAlert("stream", "T").Subscribe([&](const TypeAlertBtn& b) {
    seen.push_back(b);
  });
  alert->Button(TypeAlertBtn::Yes)->onClick.Emit(*std::make_unique<eng::ui::EventContext>());
  EXPECT_EQ(seen, std::vector<TypeAlertBtn>{TypeAlertBtn::Yes});
  // The subscriber refers to the local vector, so it is detached before that goes out of scope.
  sub->Dispose();
}

TEST_F(PopupTest, AlertPanelUsesTheCommonPackageItemAndAddsMissingButtons) {
  // The package has to be loaded before the alert opens, since the panel takes its size and button
  // from it.
  ASSERT_TRUE(LoadTestCommon());
  std::vector<TypeAlertBtn> clicks;
  GlobalHelper::AlertYesNo("T", "C", [&](TypeAlertBtn b) { clicks.push_back(b); });
  auto* alert = dynamic_cast<game::PanelAlert*>(PopupAlertManager::Inst()->popupAlertCurent);
  ASSERT_NE(alert, nullptr);
  EXPECT_FLOAT_EQ(alert->Com()->width(), 500.0F);  // the item's size, centred, not full-screen
  // Centring a width of 500 on a 640 wide root leaves (640 - 500) / 2 = 70 on the left.
  EXPECT_FLOAT_EQ(alert->Com()->x(), 70.0F);
  EXPECT_EQ(alert->Button(TypeAlertBtn::Yes)->parent(), alert->Com().get());
  EXPECT_EQ(alert->Button(TypeAlertBtn::Yes)->resourceURL(), "ui://Common/Btn");
  ASSERT_NE(alert->Button(TypeAlertBtn::No), nullptr);
  EXPECT_TRUE(alert->Button(TypeAlertBtn::No)->visible());
  Step(20);
  TapObject(*alert->Button(TypeAlertBtn::Yes));
  EXPECT_EQ(clicks, std::vector<TypeAlertBtn>{TypeAlertBtn::Yes});
}

// [SECTION] opening animations

TEST_F(PopupTest, ScaleAnimationGrowsFromTheMiddleAndSettles) {
  GlobalHelper::OpenPanel<A>();
  const auto& com = Inst<A>()->Com();
  // Read before any Step, so opening itself must apply the starting scale and pivot.
  EXPECT_FLOAT_EQ(com->scaleX(), 0.7F);
  EXPECT_FLOAT_EQ(com->pivot().x, 0.5F);
  EXPECT_NE(PopupManager::Inst()->popupAnimateCurrent, nullptr);
  Step(12);  // 0.2 s
  EXPECT_FLOAT_EQ(com->scaleX(), 1.0F);
  // The middle pivot lasts only as long as the animation. Afterwards it is back at 0 and the
  // manager has let go of the animation.
  EXPECT_FLOAT_EQ(com->pivot().x, 0.0F);
  EXPECT_EQ(PopupManager::Inst()->popupAnimateCurrent, nullptr);
}

class RisingPopup : public TestPopup<9> {
 public:
  // The animation and the centring flag are set before the base call, so they are in place when
  // AbsPopup::InitAll runs.
  void InitAll() override {
    _popupAnimate = std::make_unique<game::PoupuAnimateDownUp>();
    _isCenter = false;
    TestPopup<9>::InitAll();
  }
};

TEST_F(PopupTest, DownUpAnimationRisesFromBelowTheScreen) {
  GlobalHelper::OpenPanel<RisingPopup>();
  const auto& com = PopupManager::Inst()->popupCurrent->Com();
  // A y equal to the root's height puts the popup's top edge at the bottom of the screen, so none
  // of it is visible yet.
  EXPECT_FLOAT_EQ(com->y(), root().height());
  Step(42);  // 0.7 s
  EXPECT_FLOAT_EQ(com->y(), 0.0F);
  EXPECT_EQ(PopupManager::Inst()->popupAnimateCurrent, nullptr);
}

}  // namespace clientui_test
