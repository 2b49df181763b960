// UI packages through the resource layer and the engine's UI toolkit: description first, then
// the files it needs one by one, then the package is added; failures name the file; clearing
// removes the toolkit's package for the UI kinds that own one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/resources/res_load_msg_manager.h"
#include "client/resources/res_load_msg_ui_package.h"
#include "client/resources/res_manager.h"
#include "engine/ui/ui_package.h"
#include "res_test_support.h"

namespace {

using game::ResLoadType;
using game::ResManager;
using testing::ElementsAre;
using testing::HasSubstr;

// Builds a package description as JSON. Atlas ids follow the position in the list, so two files
// get "a0" and "a1", each declared as 2 x 2. Names are pasted in without escaping, so they must
// not contain quotes or backslashes.
std::string Description(const std::string& name, const std::vector<std::string>& atlas_files) {
  std::string atlases;
  for (size_t i = 0; i < atlas_files.size(); ++i) {
    if (i > 0) { atlases += ","; }
    atlases += R"({"id": "a)" + std::to_string(i) + R"(", "file": ")" + atlas_files[i] +
               R"(", "width": 2, "height": 2})";
  }
  // The one image item refers to atlas "a0", so it is written only when there is an atlas; with no
  // files the items list stays empty.
  const std::string items =
      atlas_files.empty() ? "" : R"({"name": "img", "type": "image", "atlas": "a0", "rect": [0, 0, 1, 1]})";
  return R"({"name": ")" + name + R"(", "atlases": [)" + atlases + R"(], "items": [)" + items + "]}";
}

class ResUiPackageTest : public res_test::ResTest {
 protected:
  // The order matters: the base prepares the roots, then the toolkit's hooks are registered, and
  // only then can they be read back and wrapped. Registering afterwards would replace the
  // recording hook.
  void SetUp() override {
    ResTest::SetUp();
    game::RegisterUiToolkitPackages();
    // Removals are recorded on their way to the toolkit.
    game::UiPackageHooks hooks = game::UiPackageBridge::Get();
    // Copied before the member is overwritten, so that the new hook calls the toolkit's function
    // and not itself.
    auto remove = hooks.removePackage;
    // Captures the fixture by pointer; the base TearDown clears the bridge before the fixture is
    // destroyed.
    hooks.removePackage = [this, remove](const std::string& name) {
      removed_.push_back(name);
      remove(name);
    };
    game::UiPackageBridge::Set(hooks);
  }
  // The base removes the modules and the bridge first. The toolkit's package table is then emptied
  // separately, so that a package added in one test is not found by the next.
  void TearDown() override {
    ResTest::TearDown();
    eng::ui::UIPackage::RemoveAllPackages();
  }
  // Requests the package under its own name as requester and steps until no load is running. The
  // result is the cached message, or null after a failure because failed loads are not cached.
  // Reaching zero running loads also shows that a failed package gave its slot back.
  std::shared_ptr<game::ResLoadMsgUiPackage> LoadPackage(const std::string& name,
                                                         ResLoadType type = ResLoadType::UI) {
    ResManager::Inst()->GetRes(name, type, Need(name));
    EXPECT_TRUE(RunUntil([&] { return game::ResLoadMsgManager::Inst()->LoadingCount() == 0; }, 20));
    return std::dynamic_pointer_cast<game::ResLoadMsgUiPackage>(ResManager::Inst()->GetCachedMsg(name, type));
  }
  std::vector<std::string> removed_;
};

TEST_F(ResUiPackageTest, LoadsTheDescriptionThenEachAtlasThenAddsThePackage) {
  Write("Wdg/Loading_wdg.bytes", Description("Loading", {"Loading_atlas0.png", "Loading_atlas1.png"}));
  Write("Wdg/Loading_atlas0.png", res_test::PngBytes(2, 2));  // atlas1 is missing
  const auto msg = LoadPackage("Loading");
  ASSERT_NE(msg, nullptr) << (events_.empty() ? "" : events_[0]);
  EXPECT_THAT(events_, ElementsAre("Loading ok Loading"));

  EXPECT_TRUE(LogContains("UI package:Loading is more than 1 altas"));
  // Index of the last log line found. Each search starts there, so the list checks the order as
  // well as the presence of the lines. Atlas 1 comes before atlas 0: the files are taken from the
  // end of the list. The missing atlas 1 still logs its completion and does not stop the rest.
  int at = 0;
  for (const char* line :
       {"start to load url:Wdg/Loading", "complete load url:Wdg/Loading",
        "start to load file url:Wdg/Loading_atlas1.png", "complete load file url:Wdg/Loading_atlas1.png",
        "start to load file url:Wdg/Loading_atlas0.png", "complete load file url:Wdg/Loading_atlas0.png",
        "~~~~~~~~~~~~~~~ url is:Loading_atlas0, extension:.png"}) {
    // A new list is fetched on each pass, so an iterator from the pass before would not belong to
    // it. That is why an index is carried over.
    const auto lines = LogLines();
    const auto it = std::find_if(lines.begin() + at, lines.end(),
                                 [&](const auto& l) { return l.text.find(line) != std::string::npos; });
    ASSERT_NE(it, lines.end()) << "missing or out of order: " << line;
    at = static_cast<int>(it - lines.begin());
  }

  eng::ui::UIPackage* package = eng::ui::UIPackage::GetByName("Loading");
  ASSERT_NE(package, nullptr);
  // The message's resource refers to the toolkit's own package object, both directly and through
  // the typed accessor.
  EXPECT_EQ(msg->Resource().uiPackage(), package);
  EXPECT_EQ(msg->Resource().As<eng::ui::UIPackage>().get(), package);
  ASSERT_EQ(package->atlases().size(), 2U);
  ASSERT_NE(package->atlases()[0].texture, nullptr);
  EXPECT_FALSE(package->atlases()[0].texture->bytes.empty());
  EXPECT_EQ(package->atlases()[1].texture, nullptr) << "a missing atlas leaves the toolkit without it";

  // The files the toolkit may ask for, and what it may do with them.
  struct Ask {
    // The toolkit asks with name and extension apart, as in "Loading_atlas0" and ".png".
    const char* name;
    const char* extension;
    bool supplied;
  };
  // Supplied are the description and the one atlas that was loaded. A name with the "!a" suffix,
  // the atlas whose file is missing and an unknown name all give a null object.
  for (const Ask& a : {Ask{"Loading", ".bytes", true}, Ask{"Loading_atlas0", ".png", true},
                       Ask{"Loading_atlas0!a", ".png", false}, Ask{"Loading_atlas1", ".png", false},
                       Ask{"Unknown", ".png", false}}) {
    SCOPED_TRACE(a.name);
    const game::UiPackageFile file = msg->LoadResource(a.name, a.extension, "");
    EXPECT_EQ(file.object != nullptr, a.supplied);
    // None holds for supplied files too: the toolkit is not to destroy them, because the message
    // keeps them until it is cleared.
    EXPECT_EQ(file.destroyMethod, game::UiDestroyMethod::None);
  }
}

TEST_F(ResUiPackageTest, AFailedPackageNamesItsDescriptionAndFreesTheSlot) {
  // Well-formed JSON but without a name, so the file is read and the failure comes from its
  // content.
  Write("Wdg/Bad_wdg.bytes", R"({"atlases": []})");
  Write("Wdg/Fine_wdg.bytes", Description("Fine", {}));
  struct Case {
    const char* name;
    bool toolkit;
    const char* error;
  };
  // The row without a toolkit has to stay last: it clears the bridge and nothing registers the
  // hooks again within the loop.
  for (const Case& c :
       {Case{"Nope", true, "Wdg/Nope_wdg.bytes: not found"}, Case{"Bad", true, "Wdg/Bad_wdg.bytes"},
        Case{"Fine", false, "Wdg/Fine_wdg.bytes: no UI toolkit is registered"}}) {
    SCOPED_TRACE(c.name);
    events_.clear();
    if (!c.toolkit) { game::UiPackageBridge::Clear(); }
    EXPECT_EQ(LoadPackage(c.name), nullptr);
    ASSERT_EQ(events_.size(), 1U);
    EXPECT_THAT(events_[0], HasSubstr(std::string(c.name) + " error "));
    EXPECT_THAT(events_[0], HasSubstr(c.error));
    EXPECT_EQ(eng::ui::UIPackage::GetByName(c.name), nullptr);
  }
}

TEST_F(ResUiPackageTest, ClearingDisposesTheMessageAndRemovesThePackageOnlyForUiAndUiGun) {
  Write("Wdg/Loading_wdg.bytes", Description("Loading", {"Loading_atlas0.png"}));
  Write("Wdg/Loading_atlas0.png", res_test::PngBytes(2, 2));
  Write("Net/NetPkg_wdg.bytes", Description("NetPkg", {}));
  // Holding the message keeps the object alive after the cache drops it, so its emptied state can
  // be inspected.
  const auto msg = LoadPackage("Loading");
  ASSERT_NE(msg, nullptr);
  ASSERT_NE(LoadPackage("NetPkg", ResLoadType::UI_Net), nullptr);
  EXPECT_EQ(msg->AtlasCount(), 1U);

  ResManager::Inst()->ClearRes("Loading", ResLoadType::UI);
  EXPECT_EQ(ResManager::Inst()->GetCachedMsg("Loading", ResLoadType::UI), nullptr);
  EXPECT_EQ(msg->AtlasCount(), 0U);
  EXPECT_TRUE(msg->URL().empty());
  EXPECT_FALSE(msg->Resource());
  EXPECT_EQ(eng::ui::UIPackage::GetByName("Loading"), nullptr);
  // The test still holds the message here, so the atlas bytes can leave the loader's cache only
  // because clearing made the message give up its files.
  ResManager::Inst()->KResourceModuleCollect();
  EXPECT_FALSE(game::ResAssets::Inst()->Loader().IsCached("Wdg/Loading_atlas0.png", eng::AssetKind::Bytes))
      << "the released files can be freed";

  ResManager::Inst()->ClearRes("NetPkg", ResLoadType::UI_Net);
  EXPECT_EQ(ResManager::Inst()->GetCachedMsg("NetPkg", ResLoadType::UI_Net), nullptr);
  EXPECT_NE(eng::ui::UIPackage::GetByName("NetPkg"), nullptr) << "UI_Net keeps the toolkit's package";

  ResManager::Inst()->ClearRes("Gun", ResLoadType::UI);      // nothing cached: the package is still removed
  ResManager::Inst()->ClearRes("Gun", ResLoadType::UI_Gun);  // a kind never asked for: nothing at all
  // NetPkg is absent because UI_Net does not call the removal hook. Gun appears once for two
  // calls: the UI call removes without a cached entry, the UI_Gun call does nothing.
  EXPECT_THAT(removed_, ElementsAre("Loading", "Gun"));
}

}  // namespace
