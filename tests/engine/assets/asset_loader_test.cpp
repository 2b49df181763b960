// Asset loader: async completions arrive on the main thread in a later frame, sync loads,
// root priority, refused paths and missing files as failed handles, shared loads, reference
// counts and collect, and callbacks that throw.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "engine/assets/asset_loader.h"
#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_dir.h"

namespace eng::test {
namespace {

// Loader tests write small files into temporary package and persistent folders, build a loader
// over them, ask for assets and then look at the handles, the cache and the callbacks. Sync
// results can be read at once, while async ones are delivered as frames pass, so a test that waits
// for a callback has to step the engine after asking. The fixture holds the folders, the roots and
// the engine for the whole test; the loader is a local of the test body and goes first. The last
// test has no engine and drives delivery by calling Pump.
struct Tagged : Component {
  int value = 0;
  void ReadProperties(const PropertyReader& p) override { value = p.GetInt("value"); }
};

class AssetLoaderTest : public ::testing::Test, public EngineFixture {
 protected:
  static void SetUpTestSuite() { ComponentRegistry::Register<Tagged>("LoaderTagged"); }

  AssetLoaderTest() {
    pkg_ = tree_.Dir("content");
    data_ = tree_.Dir("data");
    roots_.Add(pkg_, RootKind::Package);
    roots_.Add(data_, RootKind::Persistent);
  }
  // With next_frame true the frame of delivery is fixed and tests can count steps; with false it
  // depends on when the file is ready and the caller has to poll. ConnectTo ties delivery to the
  // engine's frames, which is why no fixture test calls Pump.
  std::unique_ptr<AssetLoader> MakeLoader(bool next_frame = true) {
    AssetLoaderOptions options;
    options.complete_next_frame = next_frame;
    auto loader = std::make_unique<AssetLoader>(roots_, options);
    loader->ConnectTo(engine());
    return loader;
  }
  void TearDown() override { ShutdownEngine(); }
  // A load asked for between frames counts as asked for in the next frame, so it is delivered
  // in the one after.
  void StepPastLoads() { Step(2); }

  TempDir tree_{"parapet-assets"};
  std::filesystem::path pkg_;
  std::filesystem::path data_;
  ResourceRoots roots_;
};

// A missing asset gives the handle's error in angle brackets, so a failed comparison shows the
// reason in the test output and no null pointer is read.
std::string TextOf(const AssetHandle& h) {
  auto text = h.Get<TextAsset>();
  return text ? text->text() : "<" + h.Error() + ">";
}

// Asks for a load from its Update, as game code does.
struct Requester : Component {
  std::function<void()> ask;
  void Update() override {
    // The function is moved out and the member emptied before the call, so the request is made in
    // one frame however many follow, and a function that sets ask again is not overwritten
    // afterwards.
    if (ask) { std::exchange(ask, nullptr)(); }
  }
};

TEST_F(AssetLoaderTest, AsyncCompletionArrivesOnTheMainThreadInTheNextFrame) {
  TempDir::Write(pkg_ / "Config/a.txt", "\xEF\xBB\xBFhello");
  auto loader = MakeLoader();
  const auto main_thread = std::this_thread::get_id();
  Step(3);

  uint64_t asked_in = 0;
  std::thread::id called_on;
  uint64_t called_in = 0;
  int calls = 0;
  std::string text;
  AssetHandle handle;
  world().Create("requester")->AddComponent<Requester>()->ask = [&] {
    asked_in = engine().time().frameCount;
    handle = loader->LoadAsync("Config/a.txt", AssetKind::Text, [&](const AssetHandle& h) {
      ++calls;
      called_on = std::this_thread::get_id();
      called_in = engine().time().frameCount;
      text = TextOf(h);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread is long done
  };
  // Update runs in this step and asks for the load. If that is frame N, the next step is N + 1 and
  // has to deliver.
  Step();
  EXPECT_FALSE(handle.IsNull());
  EXPECT_EQ(calls, 0) << "never in the frame of the request, even when the file is ready";
  EXPECT_FALSE(handle.IsDone());

  Step();
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(called_on, main_thread);
  EXPECT_EQ(called_in, asked_in + 1);
  EXPECT_EQ(text, "hello") << "the byte order mark is dropped";
  EXPECT_TRUE(handle.IsLoaded());

  // Asked for between frames: counts as asked for in the frame that follows.
  loader->LoadAsync("Config/a.txt", AssetKind::Text, [&](const AssetHandle&) { ++calls; });
  Step();
  EXPECT_EQ(calls, 1);
  Step();
  EXPECT_EQ(calls, 2);
  Step(3);
  EXPECT_EQ(calls, 2);
}

TEST_F(AssetLoaderTest, FreeRunningLoadsStillCompleteOnTheMainThread) {
  TempDir::Write(pkg_ / "a.bin", "xyz");
  auto loader = MakeLoader(false);
  const auto main_thread = std::this_thread::get_id();
  const uint64_t asked_in = engine().time().frameCount;
  bool main = false;
  uint64_t called_in = 0;
  loader->LoadAsync("a.bin", AssetKind::Bytes, [&](const AssetHandle&) {
    main = std::this_thread::get_id() == main_thread;
    called_in = engine().time().frameCount;
  });
  // Bounds the wait. called_in stays 0 until the callback runs, so if it never does, the loop ends
  // after ten seconds and the comparison with asked_in fails instead of the test hanging.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (called_in == 0 && std::chrono::steady_clock::now() < give_up) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(main);
  EXPECT_GT(called_in, asked_in);
}

TEST_F(AssetLoaderTest, SyncLoadsFollowRootPriority) {
  // The same path holds different bytes in each root, so the bytes read tell which root was used.
  // new.bin is in the persistent root alone and shows that the search goes on when the first root
  // lacks the file.
  TempDir::Write(pkg_ / "Bin/level.bin", std::vector<uint8_t>{1, 2, 3});
  TempDir::Write(data_ / "Bin/level.bin", std::vector<uint8_t>{9});
  TempDir::Write(data_ / "Bin/new.bin", std::vector<uint8_t>{7});
  auto loader = MakeLoader();
  AssetHandle shipped = loader->LoadSync("Bin/level.bin", AssetKind::Bytes);
  ASSERT_TRUE(shipped.IsLoaded()) << shipped.Error();
  EXPECT_EQ(shipped.Get<BytesAsset>()->bytes(), (std::vector<uint8_t>{1, 2, 3}))
      << "package first by default";
  EXPECT_EQ(loader->LoadSync("Bin/new.bin", AssetKind::Bytes).Get<BytesAsset>()->bytes(),
            (std::vector<uint8_t>{7}));
  EXPECT_EQ(shipped.Get<TextAsset>(), nullptr) << "the wrong type reads as null";

  loader->roots().SetPriority(RootPriority::PersistentFirst);
  // The path is already cached as Bytes, so without the kind in the key this would not read the
  // file again. The persistent file's one byte, 9, is the text expected here.
  EXPECT_EQ(loader->LoadSync("Bin/level.bin", AssetKind::Text).Get<TextAsset>()->text(), "\x09")
      << "another kind is another entry, read with the new order";
  EXPECT_EQ(loader->LoadSync("Bin/level.bin", AssetKind::Bytes).Get<BytesAsset>()->bytes().size(), 3U)
      << "a cached entry stays what it was";
}

TEST_F(AssetLoaderTest, MissingFilesBadDataAndRefusedPathsFailBothWays) {
  // Lies in the folder above both roots, where '../outside.txt' would lead, so the failure
  // expected below comes from the path and not from a missing file.
  TempDir::Write(tree_.root() / "outside.txt", "secret");
  TempDir::Write(pkg_ / "Images/broken.png", "not an image");
  TempDir::Write(pkg_ / "Enemies/bad.prefab", R"({"root": {"name": "e", "components": [{"type": "Nope"}]}})");
  auto loader = MakeLoader();
  struct Case {
    const char* path;
    AssetKind kind;
    const char* error;
  };
  const Case cases[] = {
      {"Images/none.png", AssetKind::Texture, "Images/none.png: not found in the resource roots"},
      {"../outside.txt", AssetKind::Text,
       "resource path '../outside.txt': '..' would leave the resource roots"},
      {"/etc/hostname", AssetKind::Bytes, "absolute paths are refused"},
      {"Images/broken.png", AssetKind::Texture, "Images/broken.png: not a readable image"},
      {"Enemies/bad.prefab", AssetKind::Prefab, "Enemies/bad.prefab: /e: unknown component 'Nope'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const AssetHandle sync = loader->LoadSync(c.path, c.kind);
    EXPECT_TRUE(sync.Failed());
    EXPECT_EQ(sync.GetAsset(), nullptr);
    EXPECT_NE(sync.Error().find(c.error), std::string::npos) << sync.Error();

    // Stays empty if the callback is not run, so the search for the error text also shows that
    // failures are delivered through the callback.
    std::string async_error;
    AssetHandle async =
        loader->LoadAsync(c.path, c.kind, [&](const AssetHandle& h) { async_error = h.Error(); });
    StepPastLoads();
    EXPECT_TRUE(async.Failed());
    EXPECT_NE(async_error.find(c.error), std::string::npos) << async_error;
    EXPECT_FALSE(loader->IsCached(c.path, c.kind));
  }
  EXPECT_EQ(loader->CachedCount(), 0U) << "failures are not cached";

  // A failure is retried on the next request: the file may have arrived since.
  TempDir::Write(data_ / "Images/none.png", "still not an image");
  TempDir::Write(pkg_ / "late.txt", "here now");
  EXPECT_TRUE(loader->LoadSync("late.txt", AssetKind::Text).IsLoaded());
}

TEST_F(AssetLoaderTest, RequestsShareOneLoadAndCallbacksKeepRequestOrder) {
  TempDir::Write(pkg_ / "a.txt", "A");
  TempDir::Write(pkg_ / "b.txt", "B");
  auto loader = MakeLoader();
  std::vector<std::string> calls;
  AssetHandle h1 = loader->LoadAsync("a.txt", AssetKind::Text,
                                     [&](const AssetHandle& h) { calls.push_back("1" + TextOf(h)); });
  AssetHandle h2 = loader->LoadAsync("b.txt", AssetKind::Text,
                                     [&](const AssetHandle& h) { calls.push_back("2" + TextOf(h)); });
  // The leading './' does not make a new entry: this request joins the first one. That leaves two
  // pending loads for three requests, and h1 and h3 as the two references counted on a.txt.
  AssetHandle h3 = loader->LoadAsync("./a.txt", AssetKind::Text,
                                     [&](const AssetHandle& h) { calls.push_back("3" + TextOf(h)); });
  EXPECT_EQ(loader->PendingCount(), 2U) << "one load per entry";
  EXPECT_EQ(h1.RefCount(), 2);
  StepPastLoads();
  // Callbacks are grouped by entry, in the order the entries were first asked for, and keep
  // request order inside an entry. a.txt came first, so 1 and 3 run before 2.
  EXPECT_EQ(calls, (std::vector<std::string>{"1A", "3A", "2B"}));

  // Cached now: the callback still comes in a later frame, not inside the call.
  calls.clear();
  loader->LoadAsync("a.txt", AssetKind::Text, [&](const AssetHandle& h) {
    calls.push_back("4" + TextOf(h));
    // A load asked for from a callback completes a frame later again.
    loader->LoadAsync("b.txt", AssetKind::Text,
                      [&](const AssetHandle& hb) { calls.push_back("5" + TextOf(hb)); });
  });
  EXPECT_TRUE(calls.empty());
  StepPastLoads();
  EXPECT_EQ(calls, (std::vector<std::string>{"4A"}));
  // Callback 4 ran in the second of the two steps above and asked for b.txt in that frame, so 5 is
  // due in this one.
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"4A", "5B"}));
}

TEST_F(AssetLoaderTest, SyncLoadDuringAnAsyncOneServesBothOnce) {
  TempDir::Write(pkg_ / "a.txt", "A");
  auto loader = MakeLoader();
  int calls = 0;
  AssetHandle async = loader->LoadAsync("a.txt", AssetKind::Text, [&](const AssetHandle& h) {
    ++calls;
    EXPECT_EQ(TextOf(h), "A");
  });
  AssetHandle sync = loader->LoadSync("a.txt", AssetKind::Text);
  EXPECT_TRUE(sync.IsLoaded());
  EXPECT_TRUE(async.IsLoaded()) << "one entry";
  EXPECT_EQ(calls, 0) << "the waiting callback keeps its frame";
  StepPastLoads();
  EXPECT_EQ(calls, 1);
}

TEST_F(AssetLoaderTest, ReferenceCountsDecideWhatCollectFrees) {
  TempDir::Write(pkg_ / "a.txt", "A");
  TempDir::Write(pkg_ / "b.txt", "B");
  TempDir::Write(pkg_ / "c.txt", "C");
  auto loader = MakeLoader();
  AssetHandle a = loader->LoadSync("a.txt", AssetKind::Text);
  AssetHandle b = loader->LoadSync("b.txt", AssetKind::Text);
  AssetHandle a2 = a;
  EXPECT_EQ(a.RefCount(), 2);
  AssetHandle moved = std::move(a2);
  EXPECT_EQ(a.RefCount(), 2) << "a move does not count";
  EXPECT_TRUE(a2.IsNull());  // NOLINT(bugprone-use-after-move): a moved-from handle is null
  // This pointer shares the asset but is not a handle, so it does not count as a reference and
  // does not keep the entry in the cache.
  std::shared_ptr<TextAsset> kept = b.Get<TextAsset>();
  b.Release();
  EXPECT_TRUE(b.IsNull());
  AssetHandle loading = loader->LoadAsync("c.txt", AssetKind::Text);
  // No handle is left on c.txt from here on; the load in progress is what keeps Collect from
  // freeing it.
  loading.Release();

  EXPECT_EQ(loader->Collect(), 1U) << "only b: a is held, c is still loading";
  EXPECT_FALSE(loader->IsCached("b.txt", AssetKind::Text));
  EXPECT_TRUE(loader->IsCached("a.txt", AssetKind::Text));
  EXPECT_EQ(kept->text(), "B") << "an asset taken from a handle lives on";

  StepPastLoads();
  EXPECT_TRUE(loader->IsCached("c.txt", AssetKind::Text));
  // moved and a are the two references on a.txt, and assigning an empty handle drops one just as
  // Release does. c.txt has finished loading with no handle on it, so Collect frees both entries.
  moved.Release();
  a = AssetHandle();
  EXPECT_EQ(loader->Collect(), 2U);
  EXPECT_EQ(loader->CachedCount(), 0U);

  AssetHandle again = loader->LoadSync("b.txt", AssetKind::Text);
  // kept holds the old asset, so its address cannot be used again and differing pointers do mean a
  // new object.
  EXPECT_NE(again.Get<TextAsset>(), kept) << "a collected asset is read anew";
}

TEST_F(AssetLoaderTest, TexturesAndPrefabsLoadAsTheirTypes) {
  const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8_t> png = EncodePng(2, 1, rgba);
  TempDir::Write(pkg_ / "Images/two.png", png);
  TempDir::Write(
      pkg_ / "Enemies/e.prefab",
      R"({"root": {"name": "e", "components": [{"type": "LoaderTagged", "properties": {"value": 7}}]}})");
  auto loader = MakeLoader();
  std::shared_ptr<PrefabAsset> prefab;
  loader->LoadAsync("Enemies/e.prefab", KindFromExtension("Enemies/e.prefab"),
                    [&](const AssetHandle& h) { prefab = h.Get<PrefabAsset>(); });
  AssetHandle tex = loader->LoadAsync("Images/two.png", KindFromExtension("Images/two.png"));
  StepPastLoads();
  ASSERT_TRUE(tex.IsLoaded()) << tex.Error();
  const auto texture = tex.Get<TextureAsset>();
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->PixelRGBA(1, 0), 0x05060708U);
  ASSERT_NE(prefab, nullptr);
  GameObject* go = prefab->prefab().Instantiate();
  EXPECT_EQ(go->GetComponent<Tagged>()->value, 7);
}

TEST_F(AssetLoaderTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
  TempDir::Write(pkg_ / "a.txt", "A");
  auto loader = MakeLoader();
  bool second = false;
  // Both requests share one entry and the throwing callback runs first, so an exception that got
  // out of it would leave second false.
  loader->LoadAsync("a.txt", AssetKind::Text, [](const AssetHandle&) { throw std::runtime_error("boom"); });
  loader->LoadAsync("a.txt", AssetKind::Text, [&](const AssetHandle&) { second = true; });
  StepPastLoads();
  EXPECT_TRUE(second);
  EXPECT_TRUE(LogContains("asset callback for 'a.txt' threw: boom"));
}

TEST_F(AssetLoaderTest, DroppingTheLoaderWithLoadsInFlightIsClean) {
  for (int i = 0; i < 20; ++i) { TempDir::Write(pkg_ / ("f" + std::to_string(i) + ".txt"), "x"); }
  // Declared outside the loader's block, so a callback that came late would still write to a live
  // variable and be noticed.
  bool called = false;
  AssetHandle survivor;
  {
    auto loader = MakeLoader();
    for (int i = 0; i < 20; ++i) {
      survivor = loader->LoadAsync("f" + std::to_string(i) + ".txt", AssetKind::Text,
                                   [&](const AssetHandle&) { called = true; });
    }
  }
  Step(2);
  EXPECT_FALSE(called) << "a loader's end drops its undelivered callbacks";
  EXPECT_EQ(survivor.RefCount(), 1) << "a handle outlives its loader";
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// Without an engine (tools, a loader thread's own tests) each Pump is a frame.
TEST(AssetLoaderWithoutEngineTest, EachPumpDeliversWhatWasAskedForBeforeIt) {
  // An engine left over from another test would change what counts as a frame, so the test stops
  // here if there is one.
  ASSERT_EQ(Engine::Current(), nullptr);
  TempDir tree;
  TempDir::Write(tree.Dir("content") / "a.txt", "A");
  ResourceRoots roots;
  roots.Add(tree.root() / "content", RootKind::Package);
  AssetLoaderOptions options;
  options.complete_next_frame = true;
  AssetLoader loader(roots, options);
  std::vector<std::string> calls;
  loader.LoadAsync("a.txt", AssetKind::Text, [&](const AssetHandle& h) {
    calls.push_back("first " + TextOf(h));
    loader.LoadAsync("a.txt", AssetKind::Text, [&](const AssetHandle&) { calls.push_back("second"); });
  });
  // Nothing here waits for the file to be read, so with complete_next_frame set Pump itself has to
  // see the load finished. The request made inside the callback is left for the next Pump.
  loader.Pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"first A"}));
  loader.Pump();
  EXPECT_EQ(calls, (std::vector<std::string>{"first A", "second"}));
  EXPECT_EQ(loader.PendingCount(), 0U);
}

}  // namespace
}  // namespace eng::test
