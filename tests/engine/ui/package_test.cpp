// Packages: a description loaded and built into nested objects (groups, gears, controllers,
// transitions, kinds), binder classes registered for items (also for nested parts), the
// loader class registry with external loads, lists from the pool, a movie clip played once,
// tooltips, and descriptions refused with errors that name the source and the field.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ui/controller.h"
#include "engine/ui/package_item.h"
#include "engine/ui/scroll_pane.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_list.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_text_field.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {

using namespace eng::ui;  // NOLINT(google-build-using-namespace): a test of the whole toolkit

// Loads UI packages written as JSON, builds objects from their items and checks them, on stage
// where input or time matters. Several tests load the description below through LoadCommon, then
// CreateObject or CreateObjectFromURL turns an item into a tree whose parts are looked up by name.
// Classes registered with UIObjectFactory take the place of the built-in ones, so registration has
// to come before the objects are made. Loaded packages, registered classes and UIConfig are shared
// static state, not members of the fixture. The last tests feed descriptions that are cut off or
// refused and check the reported text.
const char* const kCommon = R"({
  "name": "Common", "id": "c0",
  "atlases": [{"id": "a0", "file": "Common_atlas0.png", "width": 256, "height": 256}],
  "items": [
    {"name": "img_star", "id": "i0", "type": "image", "atlas": "a0", "rect": [0, 0, 32, 32]},
    {"name": "mc_boom", "type": "movieclip", "interval": 0.1, "frames": [
      {"atlas": "a0", "rect": [0, 32, 16, 16]}, {"atlas": "a0", "rect": [16, 32, 16, 16]},
      {"atlas": "a0", "rect": [32, 32, 16, 16]}, {"atlas": "a0", "rect": [48, 32, 16, 16], "delay": 0.1}]},
    {"name": "BtnWithTxt", "type": "button", "size": [120, 40],
     "controllers": [{"name": "button", "pages": ["up", "down"]}, {"name": "b_c_txtStyle", "pages": ["a", "b"]}],
     "children": [
       {"kind": "graph", "name": "bg", "size": [120, 40], "fillColor": "#336699"},
       {"kind": "text", "name": "title", "size": [120, 40], "text": "OK", "fontSize": 20, "align": "center", "autoSize": "none"},
       {"kind": "loader", "name": "icon", "size": [32, 32]},
       {"kind": "graph", "name": "down_look", "size": [120, 40], "gearDisplay": {"controller": "button", "pages": [1]}}]},
    {"name": "ComItem", "type": "component", "size": [200, 50],
     "children": [{"kind": "graph", "name": "bg", "size": [200, 50]}, {"kind": "text", "name": "label", "text": "item"}]},
    {"name": "PanelHoldTip", "type": "component", "size": [150, 40],
     "children": [{"kind": "text", "name": "title", "text": ""}]},
    {"name": "ProgressBar", "type": "progressBar", "size": [200, 20],
     "children": [{"kind": "graph", "name": "bar", "size": [200, 20]}]},
    {"name": "ViewBattle", "type": "component", "size": [640, 1136], "opaque": false,
     "controllers": [{"name": "b_c_showStyle", "pages": ["fail", "succ"], "selected": 0}],
     "children": [
       {"kind": "graph", "name": "bg", "size": [640, 1136], "fillColor": "#000000", "alpha": 0.6,
        "relations": [{"target": "root", "type": "size"}]},
       {"kind": "group", "name": "fail"},
       {"src": "BtnWithTxt", "name": "b_btn_restart", "xy": [100, 500], "group": "fail", "title": "Restart"},
       {"src": "BtnWithTxt", "name": "b_btn_next", "xy": [300, 500],
        "gearDisplay": {"controller": "b_c_showStyle", "pages": [1]}},
       {"kind": "text", "name": "b_txt_hp", "xy": [10, 10], "text": "HP {v=0}", "fontSize": 24, "color": "#ff0000"},
       {"kind": "image", "src": "img_star", "name": "b_img_star", "xy": [50, 50], "tooltips": "a star"},
       {"kind": "movieclip", "src": "mc_boom", "name": "b_mc_boom", "xy": [400, 50]},
       {"src": "ProgressBar", "name": "b_prg_hp", "xy": [10, 80], "value": 25},
       {"kind": "list", "name": "b_lst_items", "defaultItem": "ComItem", "xy": [0, 600], "size": [200, 120],
        "lineGap": 10, "items": ["", ""]},
       {"kind": "loader", "name": "b_lad_icon", "url": "ui://Common/img_star"}],
     "transitions": [{"name": "b_t_red", "items": [
       {"time": 0, "target": "bg", "type": "alpha", "tween": true, "duration": 0.5, "ease": "linear", "start": 0, "end": 1}]}]}
  ]
})";

class PackageTest : public UiTest {
 protected:
  // Returns the registered package, or null when the description is refused, with the reason in
  // LastError. The pointer is not the caller's to free. If the package is already loaded, the same
  // pointer comes back and no atlas is asked for again.
  UIPackage* LoadCommon() {
    return UIPackage::AddPackage(
        kCommon,
        [this](const std::string& file) {
          atlas_requests_.push_back(file);
          // Only the file name and size are filled in, since no test using this loader needs
          // pixels. The size matches the atlas entry in the description.
          auto texture = std::make_shared<Texture>();
          texture->file = file;
          texture->width = 256;
          texture->height = 256;
          return texture;
        },
        "Wdg/Common_wdg.bytes");
  }
  // File names in the order they were asked for, as the description writes them and without the
  // "Wdg/" folder; its size tells whether a load happened.
  std::vector<std::string> atlas_requests_;
};

TEST_F(PackageTest, BuildsNestedObjectsWithControllersGearsAndTransitions) {
  ASSERT_NE(LoadCommon(), nullptr) << UIPackage::LastError();
  EXPECT_EQ(atlas_requests_, (std::vector<std::string>{"Common_atlas0.png"}));
  EXPECT_EQ(LoadCommon(), UIPackage::GetByName("Common"));  // a second add returns the loaded one
  EXPECT_EQ(atlas_requests_.size(), 1U);

  auto view = std::dynamic_pointer_cast<UIComponent>(UIPackage::CreateObject("Common", "ViewBattle"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->resourceURL(), "ui://Common/ViewBattle");
  EXPECT_FALSE(view->opaque());
  // The group counts as a child of its own, next to the nine objects that are shown.
  EXPECT_EQ(view->numChildren(), 10);

  auto* restart = view->GetChild<UIButton>("b_btn_restart");
  ASSERT_NE(restart, nullptr);
  // The title set where the button is placed replaces the "OK" of the button's own text child.
  EXPECT_EQ(restart->title(), "Restart");
  EXPECT_FLOAT_EQ(restart->x(), 100.0F);
  // The placement gives no size, so the width comes from the BtnWithTxt item.
  EXPECT_FLOAT_EQ(restart->width(), 120.0F);
  EXPECT_FALSE(restart->GetChild("down_look")->InternalVisible());  // gear on the button's own controller
  // Hides the group object called "fail". The controller page of the same name is a separate thing
  // and is switched further down.
  view->GetChild("fail")->SetVisible(false);
  EXPECT_FALSE(restart->InternalVisible());  // the group hides its member

  auto* next = view->GetChild<UIButton>("b_btn_next");
  Controller* style = view->GetController("b_c_showStyle");
  ASSERT_NE(style, nullptr);
  // The gear shows this button on page 1 only, and the controller starts on page 0.
  EXPECT_FALSE(next->InternalVisible());
  style->SetSelectedIndex(1);
  EXPECT_TRUE(next->InternalVisible());

  auto* hp = view->GetChild<UITextField>("b_txt_hp");
  // The template "HP {v=0}" shows the default written after the equals sign until the variable is
  // set.
  EXPECT_EQ(hp->displayText(), "HP 0");
  EXPECT_EQ(hp->color(), (Color{1, 0, 0, 1}));
  // FlushVars comes after SetVar so that the new value is in the text read on the next line.
  hp->SetVar("v", "35").FlushVars();
  EXPECT_EQ(hp->displayText(), "HP 35");

  auto* star = view->GetChild<UIImage>("b_img_star");
  EXPECT_FLOAT_EQ(star->sprite().rect.width, 32.0F);
  ASSERT_NE(star->sprite().texture, nullptr);
  EXPECT_EQ(star->sprite().texture->file, "Common_atlas0.png");
  // A value of 25 on a range of 0 to 100 leaves a quarter of the 200-wide bar: 200 * 25 / 100 =
  // 50.
  EXPECT_EQ(view->GetChild<UIProgressBar>("b_prg_hp")->GetChild("bar")->width(), 50.0F);
  EXPECT_FLOAT_EQ(view->GetChild<UILoader>("b_lad_icon")->sprite().rect.width, 32.0F);
  EXPECT_EQ(view->GetChild<UIList>("b_lst_items")->numItems(), 2);
  ASSERT_NE(view->GetTransition("b_t_red"), nullptr);
  view->GetTransition("b_t_red")->Play();
  // Play applies the start value at once: alpha falls from the described 0.6 to 0 with no frame
  // stepped in between.
  EXPECT_FLOAT_EQ(view->GetChild("bg")->alpha(), 0.0F);

  // URLs: names or ids.
  EXPECT_EQ(UIPackage::GetItemURL("Common", "img_star"), "ui://Common/img_star");
  // Both the package part and the item part may be an id; the normal form uses names.
  EXPECT_EQ(UIPackage::NormalizeURL("ui://c0/i0"), "ui://Common/img_star");
  EXPECT_NE(std::dynamic_pointer_cast<UIImage>(UIPackage::CreateObjectFromURL("ui://c0/i0")), nullptr);
  EXPECT_EQ(UIPackage::CreateObjectFromURL("ui://Common/Nope"), nullptr);
  EXPECT_EQ(UIPackage::CreateObjectFromURL("Common/ViewBattle"), nullptr);
  EXPECT_TRUE(LogContains("no item 'Nope'"));

  // The id is accepted here as well as the name.
  EXPECT_TRUE(UIPackage::RemovePackage("c0"));
  EXPECT_EQ(UIPackage::GetByName("Common"), nullptr);
  EXPECT_EQ(star->sprite().texture->file, "Common_atlas0.png");  // made objects keep their textures
}

// Binder classes as the generator will write them.
class UI_BtnWithTxt : public UIButton {
 public:
  Controller* b_c_txtStyle = nullptr;
  // Controllers and children already exist when OnConstruct runs, so they can be looked up here;
  // in a constructor it would be too early.
  void OnConstruct() override { b_c_txtStyle = GetController("b_c_txtStyle"); }
};

// Binder for the whole view. Its pointers are plain look-ups into the view's own parts, filled in
// by OnConstruct and valid only as long as those parts live, so they must not be used after the
// view is gone.
class UI_ViewBattle : public UIComponent {
 public:
  static constexpr const char* URL = "ui://Common/ViewBattle";
  UI_BtnWithTxt* b_btn_restart = nullptr;
  UIProgressBar* b_prg_hp = nullptr;
  Transition* b_t_red = nullptr;
  int constructs = 0;
  void OnConstruct() override {
    ++constructs;
    // The typed look-up needs UI_BtnWithTxt registered before the view is built; otherwise the
    // child is a plain UIButton and not this class.
    b_btn_restart = GetChild<UI_BtnWithTxt>("b_btn_restart");
    b_prg_hp = GetChild<UIProgressBar>("b_prg_hp");
    b_t_red = GetTransition("b_t_red");
  }
};

TEST_F(PackageTest, ExtensionsMakeBinderClassesAlsoForNestedParts) {
  ASSERT_NE(LoadCommon(), nullptr);
  // Both classes are registered before anything is created, because the class of an object is
  // chosen when it is built.
  UIObjectFactory::SetPackageItemExtension<UI_BtnWithTxt>("ui://c0/BtnWithTxt");  // id form works too
  UIObjectFactory::SetPackageItemExtension<UI_ViewBattle>(UI_ViewBattle::URL);
  auto view = std::dynamic_pointer_cast<UI_ViewBattle>(UIPackage::CreateObjectFromURL(UI_ViewBattle::URL));
  ASSERT_NE(view, nullptr);
  // One object, one OnConstruct call, although the view holds nested parts that have their own.
  EXPECT_EQ(view->constructs, 1);
  ASSERT_NE(view->b_btn_restart, nullptr);
  // Shows that the nested button's OnConstruct ran too, and on the registered class.
  EXPECT_NE(view->b_btn_restart->b_c_txtStyle, nullptr);
  EXPECT_NE(view->b_prg_hp, nullptr);
  EXPECT_NE(view->b_t_red, nullptr);

  // The binder still behaves as a button on stage.
  root().AddChild(view);
  int clicks = 0;
  view->b_btn_restart->OnClick([&] { ++clicks; });
  // The button sits at (100, 500) and is 120 x 40, so it covers x 100 to 220 and y 500 to 540; the
  // point lies inside.
  PressRoot(150, 520);
  // Pressing moves the button's own controller to page 1, and the gear on down_look follows it.
  EXPECT_EQ(view->b_btn_restart->GetController("button")->selectedPage(), "down");
  EXPECT_TRUE(view->b_btn_restart->GetChild("down_look")->InternalVisible());
  // The click is raised by the release, here at the point of the press.
  ReleaseRoot();
  EXPECT_EQ(clicks, 1);
}

// A loader whose downloads end when the test says so. LoadExternal starts nothing and just notes
// the serial of the load; Finish later reports success or failure under whichever serial the test
// passes, so results can arrive late or out of order. Textures handed back through FreeExternal
// are recorded by file name.
class GameLoader : public UILoader {
 public:
  static inline std::vector<GameLoader*> pending;
  void LoadExternal() override {
    pending.push_back(this);
    // Kept because the next SetUrl starts a load with another serial; the saved number ties a
    // result to the request it belongs to.
    serial = loadSerial();
  }
  void Finish(bool ok, uint64_t with_serial) {
    if (!ok) {
      OnExternalLoadFailed(with_serial);
      return;
    }
    auto texture = std::make_shared<Texture>();
    // Takes the URL the loader has now, not the one the serial was given for, so a stale result is
    // also named after the newer address.
    texture->file = url();
    texture->width = 64;
    texture->height = 48;
    // The base class compares the serial with the current load: a match is shown, a stale one is
    // passed to FreeExternal.
    OnExternalLoadSuccess(texture, with_serial);
  }
  void FreeExternal(const TexturePtr& texture) override { freed.push_back(texture->file); }
  uint64_t serial = 0;
  std::vector<std::string> freed;
};

TEST_F(PackageTest, RegisteredLoaderClassSuppliesExternalTextures) {
  GameLoader::pending.clear();
  // Has to precede CreateObject, since loaders inside the view are made while it is built.
  UIObjectFactory::SetLoaderExtension<GameLoader>();
  ASSERT_NE(LoadCommon(), nullptr);
  auto view = std::dynamic_pointer_cast<UIComponent>(UIPackage::CreateObject("Common", "ViewBattle"));
  auto* loader = view->GetChild<GameLoader>("b_lad_icon");
  ASSERT_NE(loader, nullptr);  // every loader of a package is the game's class
  // Lets the loader take the texture's size, which the width check of 64 below depends on.
  loader->SetAutoSize(true);
  int loaded = 0;
  int failed = 0;
  loader->onLoaded.Connect([&] { ++loaded; });
  loader->onLoadFailed.Connect([&] { ++failed; });

  loader->SetUrl("https://cdn.example/avatar_1.png");
  // SetUrl calls LoadExternal before it returns, so the serial can be read straight away.
  const uint64_t first = loader->serial;
  loader->SetUrl("https://cdn.example/avatar_2.png");  // the first download is now stale
  // The first download ends after the URL has changed. Its texture must not be shown and must be
  // released, or it would replace the newer picture or be left without an owner to free it.
  loader->Finish(true, first);
  EXPECT_EQ(loader->texture(), nullptr);
  // The name is avatar_2 although the first load ended, because Finish names textures by the
  // current URL.
  EXPECT_EQ(loader->freed, (std::vector<std::string>{"https://cdn.example/avatar_2.png"}));
  loader->Finish(true, loader->serial);
  ASSERT_NE(loader->texture(), nullptr);
  EXPECT_EQ(loader->texture()->file, "https://cdn.example/avatar_2.png");
  EXPECT_FLOAT_EQ(loader->width(), 64.0F);
  // One event for two finished downloads: the stale one stayed silent.
  EXPECT_EQ(loaded, 1);

  loader->SetUrl("https://cdn.example/missing.png");
  loader->Finish(false, loader->serial);
  EXPECT_EQ(failed, 1);
  // The failed load also leaves nothing of the earlier avatar on show.
  EXPECT_FALSE(loader->hasContent());

  // Drops the registered classes, so NewLoader below makes the built-in loader again.
  UIObjectFactory::Clear();  // the plain loader knows no external source
  auto plain = UIObjectFactory::NewLoader();
  plain->SetUrl("https://cdn.example/x.png");
  EXPECT_TRUE(LogContains("no external loader for 'https://cdn.example/x.png'"));
}

TEST_F(PackageTest, ListItemsComeFromThePoolAndRender) {
  ASSERT_NE(LoadCommon(), nullptr);
  auto list = std::make_shared<UIList>();
  list->SetSize(200, 120);
  list->SetDefaultItem("ui://Common/ComItem");
  list->SetLineGap(10);
  std::vector<int> rendered;
  // Called with the index and the item to fill, during SetNumItems, so the recorded indices can be
  // compared right after it.
  list->itemRenderer = [&](int index, UIObject* item) {
    rendered.push_back(index);
    item->As<UIComponent>()->GetChild<UITextField>("label")->SetText("row " + std::to_string(index));
  };
  list->SetNumItems(3);
  EXPECT_EQ(rendered, (std::vector<int>{0, 1, 2}));
  // Row 2 starts after two rows and two gaps: 2 * (50 + 10) = 120.
  EXPECT_FLOAT_EQ(list->GetChildAt(2)->y(), 120.0F);  // 50 high, 10 apart
  // Three rows and two gaps are 3 * 50 + 2 * 10 = 170 high; less the view height of 120, 50 remain
  // to scroll.
  EXPECT_FLOAT_EQ(list->scrollPane()->scrollMaxY(), 50.0F);

  // The bare pointer stays valid after the rows are removed because the pool keeps the objects
  // alive.
  UIObject* second = list->GetChildAt(1);
  list->RemoveChildrenToPool();
  EXPECT_EQ(list->numItems(), 0);
  EXPECT_EQ(list->poolCount(), 3U);
  UIObject* reused = list->AddItemFromPool();
  EXPECT_TRUE(reused == second || reused == list->GetChildAt(0));  // from the pool, not new
  // The fall from 3 to 2 shows that the item was taken out of the pool.
  EXPECT_EQ(list->poolCount(), 2U);

  // One row is already there, so a single further row is needed.
  list->SetNumItems(2);
  root().AddChild(list);
  std::vector<UIObject*> clicked;
  list->onClickItem.Connect([&](EventContext& e) { clicked.push_back(e.item); });
  // The second row covers y 60 to 110, after a first row of 50 and a gap of 10, so y = 70 hits it.
  TapRoot(20, 70);  // on the second item's label area
  EXPECT_EQ(clicked, (std::vector<UIObject*>{list->GetChildAt(1)}));

  auto orphan = std::make_shared<UIList>();  // no default item: refused, no spinning
  // An item that cannot be made has to end the filling; waiting for the count to reach 5 would
  // loop forever.
  orphan->SetNumItems(5);
  EXPECT_EQ(orphan->numItems(), 0);
  EXPECT_TRUE(LogContains("no item URL and no default item"));
}

TEST_F(PackageTest, MovieClipPlaysOnceAndRaisesItsEnd) {
  ASSERT_NE(LoadCommon(), nullptr);
  auto clip = std::dynamic_pointer_cast<UIMovieClip>(UIPackage::CreateObject("Common", "mc_boom"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frameCount(), 4);
  int ends = 0;
  clip->onPlayEnd.Connect([&](UIMovieClip&) { ++ends; });
  // Start at frame 0, run to the last frame (-1), play once, and rest on the last frame (-1).
  clip->SetPlaySettings(0, -1, 1, -1);
  clip->SetPlaying(true);
  // Half a second would be a full pass on stage; here it must not be counted towards the time that
  // follows.
  Step(30);
  EXPECT_EQ(clip->frame(), 0);  // off stage a clip does not move
  root().AddChild(clip);
  // Six frames are 0.1 s, the interval of frame 0.
  Step(6);
  EXPECT_EQ(clip->frame(), 1);
  // 6 + 23 = 29 frames, one short of the 30 that make 0.5 s. The last picture stays longer because
  // its own delay of 0.1 s is added to the interval.
  Step(23);  // frames 0-2 take 0.1 s each, the last 0.2 s: 0.5 s in all
  EXPECT_EQ(ends, 0);
  Step(1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(clip->frame(), 3);
  EXPECT_FALSE(clip->playing());
  // A finished clip has stopped playing, so another second must not raise the end again.
  Step(60);
  EXPECT_EQ(ends, 1);

  clip->SetPlaySettings(1, 2, 2, 0);  // frames 1..2 twice, then rest on 0
  clip->SetPlaying(true);
  // Two passes over two pictures of 6 frames each: 2 * 2 * 6 = 24.
  Step(24);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(clip->frame(), 0);
}

// The root moves the clips shown under it at any depth and no others. An end listener that
// drops a clip the frame has not reached yet and shows a new one leaves the frame sound: the
// dropped clip is skipped, the new one moves from the next frame.
TEST_F(PackageTest, ClipsOnStageMoveWhileEndListenersChangeThem) {
  // Two pictures without a texture or a delay of their own, so each lasts the given interval in
  // seconds.
  const auto make_clip = [](float interval) {
    auto clip = std::make_shared<UIMovieClip>();
    clip->SetFrames({MovieFrame{}, MovieFrame{}}, interval);
    return clip;
  };
  auto panel = std::make_shared<UIComponent>();
  root().AddChild(panel);
  auto first = make_clip(0.1F);
  first->SetPlaySettings(0, -1, 1, -1);  // one pass, then rests on its last frame
  panel->AddChild(first);
  // Added after first, so that the frame in which first ends still has this clip ahead of it.
  auto victim = make_clip(0.1F);
  panel->AddChild(victim);
  // Never added to a parent. Its interval is shorter than one frame, so it would show movement at
  // once if it were ticked.
  auto off_stage = make_clip(0.01F);
  std::shared_ptr<UIMovieClip> late;
  int late_frame_when_made = -1;
  // Runs in the middle of the root's pass over the clips on stage, so both the removal and the
  // addition change the set being walked.
  first->onPlayEnd.Connect([&](UIMovieClip&) {
    panel->RemoveChild(victim.get());
    // With the parent's hold gone this is the last one the test has, so the pass must not go on to
    // use a bare pointer to the clip.
    victim.reset();
    late = make_clip(0.001F);  // would move at once if the same frame reached it
    panel->AddChild(late);
  });
  // The end is due after two pictures of 0.1 s, about 12 frames. The limit of 30 makes a listener
  // that never fires a failed test instead of an endless loop.
  for (int i = 0; i < 30 && late == nullptr; ++i) { Step(1); }
  ASSERT_NE(late, nullptr);
  late_frame_when_made = late->frame();
  EXPECT_EQ(late_frame_when_made, 0);
  EXPECT_EQ(first->frame(), 1);
  EXPECT_FALSE(first->playing());
  Step(1);
  // A frame of 1/60 s holds more than sixteen intervals of 0.001 s, yet the clip moves one
  // picture. Sixteen moves over two pictures would bring it back to 0.
  EXPECT_EQ(late->frame(), 1);
  EXPECT_EQ(off_stage->frame(), 0);
  // The clip keeps its parent; only the panel above it leaves the root, which must be enough to
  // stop it.
  panel->RemoveFromParent();  // the whole panel leaves the stage
  const int resting = late->frame();
  Step(3);
  EXPECT_EQ(late->frame(), resting);
}

TEST_F(PackageTest, TooltipShowsWhilePressedAndHeld) {
  ASSERT_NE(LoadCommon(), nullptr);
  // Names the item the root builds the tooltip from, so it is set before the press.
  UIConfig::tooltipsWin = "ui://Common/PanelHoldTip";
  auto view = std::dynamic_pointer_cast<UIComponent>(UIPackage::CreateObject("Common", "ViewBattle"));
  root().AddChild(view);
  // The star is 32 x 32 at (50, 50) and so reaches from 50 to 82 on both axes.
  PressRoot(60, 60);  // on the star, whose tooltips text is "a star"
  Step(15);
  // After 15 frames, 0.25 s, the hold is still too short; the tip has to be there by 30 frames,
  // 0.5 s.
  EXPECT_EQ(root().tooltipsWindow(), nullptr);
  Step(15);
  UIObject* tip = root().tooltipsWindow();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->parent(), &root());
  // The text goes into the child named "title", which the tooltip item therefore needs.
  EXPECT_EQ(tip->As<UIComponent>()->GetChild<UITextField>("title")->text(), "a star");
  EXPECT_GE(tip->y(), 82.0F);  // below the star
  ReleaseRoot();
  // The tip is taken off the root but not destroyed, which is why the pointer can still be read
  // here.
  EXPECT_EQ(tip->parent(), nullptr);
}

TEST_F(PackageTest, FilesFromABytesLoaderAndDependencyList) {
  std::map<std::string, std::vector<uint8_t>> files;
  const std::string text = kCommon;
  files["Wdg/Common_wdg.bytes"] = std::vector<uint8_t>(text.begin(), text.end());
  // Four bytes are enough, since the package stores them without decoding; the width checked below
  // comes from the description.
  files["Wdg/Common_atlas0.png"] = {0x89, 'P', 'N', 'G'};
  // A missing file is reported as no value, which the package code has to tell apart from a file
  // that was read.
  const auto load = [&](const std::string& path) -> std::optional<std::vector<uint8_t>> {
    auto it = files.find(path);
    if (it == files.end()) { return std::nullopt; }
    return it->second;
  };
  // Lists the files a description needs without loading the package, named as in the description.
  EXPECT_EQ(UIPackage::DependencyFiles(text), (std::vector<std::string>{"Common_atlas0.png"}));
  // The atlas is asked for as "Wdg/Common_atlas0.png": the description's folder is put in front of
  // the file name.
  UIPackage* pkg = UIPackage::AddPackageFromFile("Wdg/Common_wdg.bytes", load);
  ASSERT_NE(pkg, nullptr);
  ASSERT_NE(pkg->atlases().front().texture, nullptr);
  EXPECT_EQ(pkg->atlases().front().texture->bytes.size(), 4U);  // encoded bytes for the renderer
  EXPECT_EQ(pkg->atlases().front().texture->width, 256);

  // Needed before the second add: a package that is still loaded would be returned as it is, and
  // the missing atlas would never be asked for.
  UIPackage::RemoveAllPackages();
  files.erase("Wdg/Common_atlas0.png");
  pkg = UIPackage::AddPackageFromFile("Wdg/Common_wdg.bytes", load);
  ASSERT_NE(pkg, nullptr);  // a missing atlas is reported; the package still serves its items
  EXPECT_EQ(pkg->atlases().front().texture, nullptr);
  EXPECT_TRUE(LogContains("atlas 'a0' (file 'Common_atlas0.png') could not be loaded"));
  // Unlike a missing atlas, an unreadable description leaves nothing to build, so no package is
  // returned.
  EXPECT_EQ(UIPackage::AddPackageFromFile("Wdg/None_wdg.bytes", load), nullptr);
  EXPECT_TRUE(LogContains("Wdg/None_wdg.bytes: the description could not be read"));
}

TEST_F(PackageTest, SelfContainingItemIsCutOff) {
  // Loading succeeds although A and B contain each other; the circle is found only when an object
  // is built.
  ASSERT_NE(UIPackage::AddPackage(R"({"name": "Loop", "items": [
      {"name": "A", "type": "component", "children": [{"src": "B", "name": "b"}]},
      {"name": "B", "type": "component", "children": [{"src": "A", "name": "a"}, {"kind": "graph", "name": "g"}]}]})",
                                  {}, "Wdg/Loop_wdg.bytes"),
            nullptr);
  auto a = std::dynamic_pointer_cast<UIComponent>(UIPackage::CreateObject("Loop", "A"));
  ASSERT_NE(a, nullptr);
  auto* b = a->GetChild<UIComponent>("b");
  ASSERT_NE(b, nullptr);
  // The inner A is left out, which ends the recursion, while its sibling g is still built.
  EXPECT_EQ(b->GetChild("a"), nullptr);
  EXPECT_NE(b->GetChild("g"), nullptr);
  EXPECT_TRUE(LogContains("UIPackage Wdg/Loop_wdg.bytes: item 'ui://Loop/A' contains itself (A > B > A)"))
      << "the error names the package's file";
}

TEST_F(PackageTest, BadDescriptionsAreRefusedNamingTheField) {
  // Wraps a list of children in an otherwise valid package: item 'A' has a controller 'c' with two
  // pages and there is an atlas 'a0' of 64 x 64. The second argument goes in after the children
  // array, still inside 'A', so it must begin with a comma.
  const auto item = [](const std::string& children, const std::string& extra = "") {
    return R"({"name": "Bad", "atlases": [{"id": "a0", "file": "a.png", "width": 64, "height": 64}], "items": [)"
           R"({"name": "A", "type": "component", "controllers": [{"name": "c", "pages": ["p0", "p1"]}], "children": [)" +
           children + "]" + extra + "}]}";
  };
  // expected is a piece of the message, not the whole; the source prefix is checked separately for
  // each case.
  struct Case {
    std::string description;
    const char* expected;
  };
  // The text before the brackets is 73 characters long and already opens 3 levels. The 62nd
  // bracket is therefore level 65, the first beyond 64, at column 73 + 62 = 135. The depth has to
  // be stopped there, since a parser that calls itself per level could run out of stack on 100000
  // of them.
  const std::string deep = R"({"name": "Bad", "items": [{"name": "A", "type": "component", "children": )" +
                           std::string(100000, '[') + std::string(100000, ']') + "}]}";
  // The range cases sit just past a limit: page 2 where the controller has pages 0 and 1, and a
  // rect that ends at 60 + 10 = 70 in an atlas 64 wide.
  const Case cases[] = {
      {"{ not json", "malformed JSON: parse error at line 1"},
      {deep, "JSON nested deeper than 64 levels at line 1, column 135"},
      {R"({"items": []})", "'name' is missing"},
      {R"({"name": "Bad", "items": [{"name": "A"}]})", "items[0] 'A': 'type' is missing"},
      {R"({"name": "Bad", "items": [{"name": "A", "type": "widget"}]})",
       "items[0] 'A'.type: unknown value 'widget'"},
      {item(R"({"kind": "sprite", "name": "x"})"),
       "items[0] 'A'.children[0] 'x'.kind: unknown kind 'sprite'"},
      {item(R"({"kind": "graph", "name": "x", "fillColor": "red"})"),
       "children[0] 'x'.fillColor: 'red' is not a colour"},
      {item(R"({"kind": "graph", "name": "x", "size": [10]})"),
       "children[0] 'x'.size: expected an array of 2 numbers, got array of 1"},
      {item(R"({"kind": "text", "name": "x", "fontSize": "big"})"),
       "children[0] 'x'.fontSize: expected a number"},
      {item(R"({"kind": "graph", "name": "x", "gearDisplay": {"controller": "nope", "pages": [0]}})"),
       "gearDisplay.controller: no controller named 'nope'"},
      {item(R"({"kind": "graph", "name": "x", "gearDisplay": {"controller": "c", "pages": [2]}})"),
       "gearDisplay.pages: page 2 is out of range"},
      {item(R"({"kind": "graph", "name": "x", "group": "g"})"), "children[0] 'x'.group: no group named 'g'"},
      {item(R"({"src": "Missing", "name": "x"})"), "children[0] 'x'.src: no item 'Missing'"},
      {item(R"({"kind": "graph", "name": "x"})",
            R"(, "transitions": [{"name": "t", "items": [{"type": "alpha", "target": "y", "start": 0}]}])"),
       "transitions[0] 't'.items[0].target: no child named 'y'"},
      {item(
           R"({"kind": "graph", "name": "x"})",
           R"(, "transitions": [{"name": "t", "items": [{"type": "alpha", "tween": true, "start": 0, "end": 1, "ease": "wobble"}]}])"),
       "items[0].ease: unknown ease 'wobble'"},
      {R"({"name": "Bad", "atlases": [{"id": "a0", "file": "../../etc/passwd"}]})",
       "atlases[0].file: '../../etc/passwd' leaves the package folder"},
      {R"({"name": "Bad", "atlases": [{"id": "a0", "file": "/etc/passwd"}]})",
       "must be a path relative to the package folder"},
      {R"({"name": "Bad", "fonts": [{"name": "F", "file": "..\\f.ttf"}]})", "fonts[0].file"},
      {R"({"name": "Bad", "atlases": [{"id": "a0", "file": "a.png", "width": 64, "height": 64}], "items": [{"name": "S", "type": "image", "atlas": "a0", "rect": [60, 0, 10, 10]}]})",
       "items[0] 'S'.rect: lies outside atlas 'a0' (64 x 64)"},
      {R"({"name": "Bad", "items": [{"name": "A", "type": "component"}, {"name": "A", "type": "component"}]})",
       "items[1] 'A'.name: duplicate item name 'A'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    // No atlas loader is passed, because a refused description should fail before any picture
    // matters.
    EXPECT_EQ(UIPackage::AddPackage(c.description, {}, "Wdg/Bad_wdg.bytes"), nullptr);
    EXPECT_NE(UIPackage::LastError().find("UIPackage Wdg/Bad_wdg.bytes: "), std::string::npos)
        << UIPackage::LastError();
    EXPECT_NE(UIPackage::LastError().find(c.expected), std::string::npos) << UIPackage::LastError();
    // A refused package must leave nothing registered. The next case depends on it too: many share
    // the name "Bad", and a loaded one would be returned in place of an error.
    EXPECT_TRUE(UIPackage::Packages().empty());
  }
}

}  // namespace ui_test
