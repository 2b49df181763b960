// Component lifecycle: hook order, activation through parents, enabling, creation and
// destruction from inside hooks, and the exception boundary around every hook.
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

// Checks when component hooks run: Recorder components write each call into a journal, which is
// compared with the expected order. An action can be hung on a hook with On, so tests destroy,
// spawn, throw or toggle from inside a frame. Awake and OnEnable are written as soon as a
// component joins an active object, the other frame hooks during Step, so tests often clear the
// journal in between. JournalHolder comes before EngineFixture so that the journal outlives the
// engine's teardown. Later fixtures check the cached active state and the per-frame hook lists.
class Lifecycle : public ::testing::Test, public JournalHolder, public EngineFixture {
 protected:
  Recorder* Add(GameObject* go, const std::string& name) {
    return go->AddComponent<Recorder>(&journal_, name);
  }
  // For actions in Awake or OnEnable, which run inside AddComponent.
  Recorder* AddWith(GameObject* go, const std::string& name, const std::string& hook,
                    std::function<void()> fn) {
    auto rec = std::make_unique<Recorder>(&journal_, name);
    rec->On(hook, std::move(fn));
    // The object takes ownership, and the returned pointer is the recorder made above, so the
    // downcast holds.
    return static_cast<Recorder*>(go->AddComponent(std::move(rec)));
  }
};

TEST_F(Lifecycle, HooksRunInOrderAndStartOnlyOnce) {
  GameObject* go = world().Create("a");
  Add(go, "a");
  EXPECT_EQ(journal_, (Journal{"a.Awake", "a.OnEnable"})) << "Awake and OnEnable come at once";
  Step(2);
  EXPECT_EQ(journal_, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                               "a.LateUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveParentHoldsBackAwakeUntilActivated) {
  GameObject* parent = world().Create("parent");
  GameObject* child = world().Create("child");
  child->transform().SetParent(&parent->transform());
  // Deactivated before the component is added; otherwise Awake would run at once inside Add.
  parent->SetActive(false);
  Add(child, "c");
  Step();
  EXPECT_TRUE(journal_.empty()) << "nothing runs under an inactive parent";
  EXPECT_FALSE(child->activeInHierarchy());
  // The object's own flag stays true; only the state combined with its parents is false.
  EXPECT_TRUE(child->activeSelf());

  parent->SetActive(true);
  EXPECT_EQ(journal_, (Journal{"c.Awake", "c.OnEnable"}));
  // Switched off and on before any frame ran, so Start is still pending and comes once, after the
  // second OnEnable.
  parent->SetActive(false);
  parent->SetActive(true);
  Step();
  EXPECT_EQ(journal_, (Journal{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable", "c.Start",
                               "c.FixedUpdate", "c.Update", "c.LateUpdate"}))
      << "Awake once, OnEnable/OnDisable on every change";

  // Re-parenting under an inactive object deactivates too.
  GameObject* off = world().Create("off");
  off->SetActive(false);
  // Leaves only what the new parent causes: the child's own flag is not touched, yet it gets
  // OnDisable.
  journal_.clear();
  child->transform().SetParent(&off->transform());
  EXPECT_EQ(journal_, (Journal{"c.OnDisable"}));
}

TEST_F(Lifecycle, DisabledComponentWakesButWaitsForEnable) {
  GameObject* go = world().Create("a");
  auto* rec = go->AddComponent<Recorder>(&journal_, "a");  // enabled by default
  // Disabled before the first frame, so Start and the updates are held back although Awake and
  // OnEnable have already run.
  rec->SetEnabled(false);
  Step();
  EXPECT_EQ(journal_, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  EXPECT_FALSE(rec->isActiveAndEnabled());

  journal_.clear();
  rec->SetEnabled(true);
  rec->SetEnabled(true);  // no change, no hook
  Step();
  // Start was only postponed: it runs in the first frame in which the component is enabled.
  EXPECT_EQ(journal_, (Journal{"a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
  GameObject* a = world().Create("a");  // made first, so dispatched before b
  GameObject* b = world().Create("b");
  GameObject* b_child = world().Create("b_child");
  b_child->transform().SetParent(&b->transform());
  Recorder* killer = Add(a, "a");
  Add(b, "b");
  // Handles turn false once their target is gone. The raw pointers b and b_child may be used only
  // until the frame ends.
  Handle<GameObject> hb(b);
  Handle<Recorder> hrec_child(Add(b_child, "bc"));
  Step();
  journal_.clear();

  // The first object's Update runs before b's, so b is already marked when its turn comes and its
  // Update is skipped.
  killer->On("Update", [&] { GameObject::Destroy(b); });
  killer->On("LateUpdate", [&] {
    EXPECT_TRUE(hb) << "the handle reads the object until the frame ends";
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_TRUE(b_child->IsDestroyed()) << "children go with their parent";
  });
  Step();
  // The filter takes in both b and bc. Their FixedUpdate is listed because the fixed step comes
  // before the Update that destroys them.
  EXPECT_EQ(Only(journal_, "b"), (Journal{"b.FixedUpdate", "bc.FixedUpdate", "b.OnDisable", "bc.OnDisable",
                                          "b.OnDestroy", "bc.OnDestroy"}))
      << "no Update after Destroy; OnDisable for the subtree, then OnDestroy";
  EXPECT_FALSE(hb);
  EXPECT_FALSE(hrec_child);
  // Only the first object is left; the child went with b.
  EXPECT_EQ(world().ObjectCount(), 1U);
  EXPECT_TRUE(a->transform().children().empty());
}

TEST_F(Lifecycle, ObjectsMadeDuringUpdateStartNextFrameBeforeTheirFirstUpdate) {
  GameObject* spawner = world().Create("spawner");
  bool spawned = false;
  // The guard matters because the spawner updates again in the second frame and would otherwise
  // add another pair of components.
  Add(spawner, "s")->On("Update", [&] {
    if (spawned) { return; }
    spawned = true;
    Add(world().Create("new"), "n");
    Add(spawner, "late");  // a second component on an object already being dispatched
  });
  Step();
  // LateUpdate of the same frame passes the new component by as well, although that stage comes
  // after its creation.
  EXPECT_EQ(Only(journal_, "n."), (Journal{"n.Awake", "n.OnEnable"}));
  EXPECT_EQ(Only(journal_, "late."), (Journal{"late.Awake", "late.OnEnable"}));
  journal_.clear();
  Step();
  EXPECT_EQ(Only(journal_, "n."), (Journal{"n.Start", "n.FixedUpdate", "n.Update", "n.LateUpdate"}));
  EXPECT_EQ(Only(journal_, "late."),
            (Journal{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST_F(Lifecycle, ThrowingHookIsLoggedAndTheFrameGoesOn) {
  GameObject* bad = world().Create("Bad Object");
  GameObject* good = world().Create("good");
  Add(bad, "bad")->On("Update", [] { throw std::runtime_error("boom in update"); });
  bad->AddComponent<Recorder>(&journal_, "bad2");  // same object, after the thrower
  Add(good, "good");
  Step(2);
  EXPECT_EQ(Only(journal_, "bad2.Update").size(), 2U) << "later components of the same object still run";
  EXPECT_EQ(Only(journal_, "good.Update").size(), 2U);
  // The recorder writes its entry before it runs the action, so calls that throw are counted too.
  EXPECT_EQ(Only(journal_, "bad.Update").size(), 2U) << "the thrower is called again next frame";
  EXPECT_EQ(Only(journal_, "good.LateUpdate").size(), 2U);

  // Each line has to name the component class, the hook, the object and the exception's text, so
  // that a log entry alone leads to the culprit.
  int exceptions = 0;
  for (const LogLine& line : LogLines()) {
    if (line.kind != log::LogKind::Exception) { continue; }
    ++exceptions;
    EXPECT_NE(line.text.find("Recorder"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("Update"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("\"Bad Object\""), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("boom in update"), std::string::npos) << line.text;
  }
  // One thrower over two frames gives two lines; the other two components add none.
  EXPECT_EQ(exceptions, 2);
}

TEST_F(Lifecycle, ThrowingAwakeOrNonStdExceptionDoesNotEscape) {
  GameObject* go = world().Create("x");
  // An int does not derive from std::exception and has no text to print, so the log can only call
  // it unknown.
  AddWith(go, "x", "OnEnable", [] { throw 42; });
  AddWith(go, "y", "Awake", [] { throw std::logic_error("bad awake"); });
  Step();
  // A throw in Awake does not disable the component: it is enabled, started and updated like any
  // other.
  EXPECT_EQ(Only(journal_, "y."),
            (Journal{"y.Awake", "y.OnEnable", "y.Start", "y.FixedUpdate", "y.Update", "y.LateUpdate"}));
  EXPECT_TRUE(LogContains("bad awake"));
  EXPECT_TRUE(LogContains("unknown exception"));
}

TEST_F(Lifecycle, HooksThatChangeActivityReentrantlyStayConsistent) {
  GameObject* go = world().Create("a");
  // Deactivating from OnEnable: the OnDisable follows, and the state ends disabled.
  AddWith(go, "a", "OnEnable", [go] { go->SetActive(false); });
  EXPECT_EQ(journal_, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  EXPECT_FALSE(go->activeSelf());
  // The object ended up inactive, so this frame adds neither Start nor an update and the journal
  // stays at three entries.
  Step();
  EXPECT_EQ(journal_.size(), 3U);
}

TEST_F(Lifecycle, DestroyedComponentStopsAndItsHandleReadsNull) {
  GameObject* go = world().Create("a");
  auto* keep = Add(go, "keep");
  auto* gone = Add(go, "gone");
  Handle<Recorder> h(gone);
  Step();
  journal_.clear();
  // Takes the component off the object's lookups at once but leaves it alive until the frame ends.
  GameObject::DestroyComponent(gone);
  EXPECT_EQ(go->GetComponent<Recorder>(), keep);
  EXPECT_EQ(go->GetComponents<Recorder>().size(), 1U) << "a destroyed component is no longer listed";
  EXPECT_TRUE(h) << "still readable until the end of the frame";
  Step();
  // No FixedUpdate or Update appears: a component destroyed between frames is not dispatched in
  // the next one.
  EXPECT_EQ(Only(journal_, "gone"), (Journal{"gone.OnDisable", "gone.OnDestroy"}));
  EXPECT_FALSE(h);
  EXPECT_TRUE(Handle<Recorder>(keep));
  EXPECT_EQ(go->components().size(), 1U);
}

TEST_F(Lifecycle, EngineTeardownDestroysEverythingWhileCurrent) {
  // Held by pointer so that the test can end this engine in the middle of its body.
  auto inner = std::make_unique<EngineFixture>();  // a second engine, gone before this one
  Engine* inner_engine = &inner->engine();
  EXPECT_EQ(Engine::Current(), inner_engine);
  Engine* seen_in_destroy = nullptr;
  // Notes which engine is current while the hook runs: teardown must destroy its objects before it
  // gives up being current. The journal belongs to the outer fixture and so outlives the inner
  // engine.
  Add(inner->world().Create("a"), "a")->On("OnDestroy", [&] { seen_in_destroy = Engine::Current(); });
  inner.reset();
  EXPECT_EQ(seen_in_destroy, inner_engine);
  // No frame was stepped, so Start is missing, but OnDisable and OnDestroy still come in pairs
  // with the earlier hooks.
  EXPECT_EQ(Only(journal_, "a."), (Journal{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(Engine::Current(), &engine()) << "the outer engine is current again";
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// The cached activity must equal the walk over the parents after any sequence of changes.
class ActiveInHierarchyCache : public ::testing::Test, public EngineFixture {};

// Works out the answer without the cache: starts at the object itself and climbs to the root, and
// a single inactive object on the way makes it false.
bool Walked(const GameObject* go) {
  for (const Transform* t = &go->transform(); t != nullptr; t = t->parent()) {
    if (!t->gameObject()->activeSelf()) { return false; }
  }
  return true;
}

TEST_F(ActiveInHierarchyCache, FollowsSetActiveAndReparentingThroughDeepChains) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 6; ++i) { objects.push_back(world().Create("o" + std::to_string(i))); }
  // a chain 0 <- 1 <- 2 <- 3, and 4 <- 5 beside it
  for (size_t i = 1; i < 4; ++i) { objects[i]->transform().SetParent(&objects[i - 1]->transform()); }
  objects[5]->transform().SetParent(&objects[4]->transform());
  // A fixed start value makes the changes the same on each run, so a failing step number can be
  // reproduced.
  uint32_t state = 12345;
  for (int step = 0; step < 400; ++step) {
    // Unsigned arithmetic wraps by definition, which this generator relies on. Different bits then
    // pick the object, the partner and the action. The first round gives 3554416254: object 0,
    // partner 2, action 1. That asks to hang 0 under its own grandchild, which is refused.
    state = state * 1103515245u + 12345u;
    const size_t a = (state >> 8) % objects.size();
    const size_t b = (state >> 16) % objects.size();
    switch ((state >> 4) % 3) {
      case 0:
        objects[a]->SetActive(!objects[a]->activeSelf());
        break;
      case 1:
        objects[a]->transform().SetParent(&objects[b]->transform());
        break;  // cycles are refused
      default:
        objects[a]->transform().SetParent(nullptr);
        break;
    }
    // All objects are compared after each change, since one change can alter the state of
    // everything below it.
    for (const GameObject* go : objects) {
      ASSERT_EQ(go->activeInHierarchy(), Walked(go)) << go->name() << " at step " << step;
    }
  }
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// A behaviour with only a late update: it goes on no other per-frame list.
class LateOnly : public Component {
 public:
  explicit LateOnly(Journal* journal) : journal_(journal) {}
  void LateUpdate() override { journal_->push_back("late.LateUpdate"); }

 private:
  // Not owned; the journal has to outlive the component.
  Journal* journal_;
};

// Covers the lists from which each frame hook is dispatched: which classes get on them, in what
// order, and how components leave them.
class FrameHookLists : public ::testing::Test, public JournalHolder, public EngineFixture {};

TEST_F(FrameHookLists, ClassesDeclareOnlyTheHooksTheyOverride) {
  // Worked out from the class alone, without an instance. The plain base class overrides no hook
  // and yields 0.
  EXPECT_EQ(FrameHooksOf<Recorder>(), kHookAllFrame);
  EXPECT_EQ(FrameHooksOf<LateOnly>(), kHookLateUpdate);
  EXPECT_EQ(FrameHooksOf<Component>(), 0);
}

TEST_F(FrameHookLists, UpdatesKeepObjectOrderWhateverTheAttachOrder) {
  GameObject* first = world().Create("first");
  GameObject* second = world().Create("second");
  second->AddComponent<Recorder>(&journal_, "b");
  second->AddComponent<LateOnly>(&journal_);
  first->AddComponent<Recorder>(&journal_, "a");  // attached last, runs first: its object is older
  // Made inside a hook: waits for the next frame, then takes its place by its object's age.
  second->GetComponent<Recorder>()->On("Update", [&] {
    // The count keeps this to one addition: from the next frame on, the object already has two
    // recorders.
    if (first->GetComponents<Recorder>().size() == 1) { first->AddComponent<Recorder>(&journal_, "a2"); }
  });
  Step(1);
  journal_.clear();
  Step(1);
  // Only a2 has a Start, as the others started a frame earlier. It was attached last but runs
  // before b, because its object is older, and after a, which joined the same object first.
  EXPECT_EQ(journal_,
            (Journal{"a2.Start", "a.FixedUpdate", "a2.FixedUpdate", "b.FixedUpdate", "a.Update", "a2.Update",
                     "b.Update", "a.LateUpdate", "a2.LateUpdate", "b.LateUpdate", "late.LateUpdate"}));

  // Removed and destroyed components leave the lists; a reused slot is not mistaken for them.
  GameObject::DestroyComponent(first->GetComponent<Recorder>());
  // Has to happen before the next Step. With one recorder removed, the first object's count is
  // back to one, so the hook on the second would add another a2 if it ran again.
  GameObject::Destroy(second);
  // Completes the destruction, so that the third object is made only after the old slots are free.
  Step(1);
  GameObject* third = world().Create("third");
  third->AddComponent<Recorder>(&journal_, "c");
  journal_.clear();
  Step(1);
  // The surviving a2 keeps its place ahead of c, whose object is younger; nothing from a, b or the
  // late-only component is called.
  EXPECT_EQ(journal_, (Journal{"c.Start", "a2.FixedUpdate", "c.FixedUpdate", "a2.Update", "c.Update",
                               "a2.LateUpdate", "c.LateUpdate"}));
}

}  // namespace
}  // namespace eng::test
