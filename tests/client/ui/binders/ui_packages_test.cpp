// The shipped UI packages (content/Wdg): both load through the toolkit with their atlases,
// every item builds and fits the 640 x 1136 design screen, every named part the game codes
// against is found with its kind through the generated binder classes, the battle HUD's
// no-touch area covers its controls, and the binder generator refuses bad input by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <unistd.h>

#include "client/ui/binders/common_binder.h"
#include "client/ui/binders/loading_binder.h"
#include "engine/log/log.h"
#include "engine/ui/package_item.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_object_factory.h"
#include "engine/ui/ui_package.h"
#include "ui_binders/menus_binder.h"

namespace {

using namespace game;  // NOLINT(google-build-using-namespace): the binder classes under test
namespace fs = std::filesystem;
using eng::ui::UIComponent;
using eng::ui::UIObject;
using eng::ui::UIPackage;

// The design screen in UI units. Built items may not be larger than this, and the battle HUD
// checks derive their limits from it.
constexpr float kDesignW = 640.0F;
constexpr float kDesignH = 1136.0F;

// Passed to AddPackageFromFile as its file reader. A file that can't be opened gives nullopt,
// while one that opens but is empty gives an empty vector, so the two cases stay distinct.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { return std::nullopt; }
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file that is missing or empty gives an empty string, so a search in the result fails as an
// ordinary expectation instead of throwing.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Width and height from a PNG's IHDR chunk; {0, 0} when the bytes are no PNG.
std::pair<int, int> PngSize(const std::vector<uint8_t>& png) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test has to come first: std::equal reads 8 bytes, and be32(20) below reads up to
  // index 23, which is why 24 bytes are the minimum.
  if (png.size() < 24 || !std::equal(kSig, kSig + 8, png.begin())) { return {0, 0}; }
  // PNG stores integers with the high byte first, so bytes 00 00 04 00 give 4 << 8 = 1024. Each
  // byte is widened to uint32_t before the shift, which keeps a top byte of 0x80 or more from
  // being shifted into the sign of an int.
  const auto be32 = [&](size_t at) {
    return static_cast<int>((uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
                            (uint32_t{png[at + 2]} << 8) | uint32_t{png[at + 3]});
  };
  // The first chunk starts after the 8 signature bytes, and its length and type take 4 bytes each,
  // so the width sits at 16 and the height at 20.
  return {be32(16), be32(20)};
}

// Gives each test empty package, factory and config state, and collects what the engine logs as
// errors while the test runs. Tests end by expecting Errors() to be empty, or read its last entry
// when a failure is the expected result.
class UiPackagesTest : public ::testing::Test {
 protected:
  UiPackagesTest() {
    Reset();
    eng::log::SetConsoleEnabled(false);
    log_token_ =
        eng::log::AddHandler([this](const std::string& text, const std::string&, eng::log::LogKind kind) {
          // Only errors and exceptions are kept; warnings and plain lines don't fail a test.
          if (kind != eng::log::LogKind::Error && kind != eng::log::LogKind::Exception) { return; }
          // The handler and Errors() take the same mutex, so a line logged on another thread can't
          // change the vector while it is being copied.
          const std::lock_guard<std::mutex> lock(log_mutex_);
          errors_.push_back(text);
        });
  }
  ~UiPackagesTest() override {
    // The handler goes first because it captured this: a later log line would otherwise write to a
    // destroyed errors_. It also means that nothing logged by the Reset below is recorded.
    eng::log::RemoveHandler(log_token_);
    eng::log::SetConsoleEnabled(true);
    Reset();
  }
  // Packages, factory bindings and config are static and outlive a test object, so this runs at
  // both ends of the fixture. It doesn't touch errors_, which matters to a test that calls it
  // between rows.
  static void Reset() {
    UIPackage::RemoveAllPackages();
    eng::ui::UIObjectFactory::Clear();
    eng::ui::UIConfig::Reset();
  }
  static std::string ContentPath(const std::string& relative) {
    return std::string(PARAPET_CONTENT_DIR) + "/" + relative;
  }
  // Loads Loading, Common and Menus, in that order. The function returns void because the ASSERT
  // macros need it, and a failed one leaves only this function, not the test that called it.
  static void LoadBoth() {
    ASSERT_NE(UIPackage::AddPackageFromFile(ContentPath("Wdg/Loading_wdg.bytes"), ReadBytes), nullptr)
        << UIPackage::LastError();
    ASSERT_NE(UIPackage::AddPackageFromFile(ContentPath("Wdg/Common_wdg.bytes"), ReadBytes), nullptr)
        << UIPackage::LastError();
    ASSERT_NE(UIPackage::AddPackageFromFile(ContentPath("Wdg/Menus_wdg.bytes"), ReadBytes), nullptr)
        << UIPackage::LastError();
  }
  // Returns a copy made under the lock, so the caller can inspect it while logging goes on.
  std::vector<std::string> Errors() {
    const std::lock_guard<std::mutex> lock(log_mutex_);
    return errors_;
  }

 private:
  uint64_t log_token_ = 0;
  std::mutex log_mutex_;
  std::vector<std::string> errors_;
};

// Every object below obj: images carry a loaded sprite, texts use the default font at 22-48,
// and each child lies inside its parent's rectangle.
void CheckTree(const UIObject& obj, const std::string& where) {
  // The type tests are separate ifs rather than a chain, so an object is checked under each kind
  // it can be cast to before its children are visited.
  if (const auto* image = dynamic_cast<const eng::ui::UIImage*>(&obj)) {
    EXPECT_NE(image->sprite().texture, nullptr) << where << ": image without a loaded atlas";
    EXPECT_FALSE(image->sprite().IsEmpty()) << where;
  }
  if (const auto* text = dynamic_cast<const eng::ui::UITextField*>(&obj)) {
    // An empty name means that the text sets no font of its own, and it passes just like the named
    // one.
    EXPECT_TRUE(text->font().empty() || text->font() == "FZLTYJT_C") << where << ": font " << text->font();
    EXPECT_GE(text->fontSize(), 22.0F) << where;
    EXPECT_LE(text->fontSize(), 48.0F) << where;
  }
  const auto* comp = dynamic_cast<const UIComponent*>(&obj);
  // An object without children ends the walk here, and so does a list. The list's own rectangle
  // was already checked by its parent's loop, but nothing inside it is visited, neither for bounds
  // nor for sprites and fonts.
  if (comp == nullptr || dynamic_cast<const eng::ui::UIList*>(&obj) != nullptr) {
    return;  // list items scroll
  }
  for (const auto& child : comp->children()) {
    const std::string at = where + "." + child->name();
    // Groups are excused from the bounds check only; CheckTree is still called on them below.
    if (dynamic_cast<const eng::ui::UIGroup*>(child.get()) == nullptr) {
      // Both corners are converted because x() and y() need not be the top-left corner: with the
      // pivot as anchor they give the pivot's place. The 0.01 allowance absorbs float rounding, so
      // in a parent 640 wide a right edge of 640.005 passes and 640.02 fails.
      const eng::ui::Vec2 a = child->LocalToParent({0.0F, 0.0F});
      const eng::ui::Vec2 b = child->LocalToParent({child->width(), child->height()});
      EXPECT_TRUE(a.x >= -0.01F && a.y >= -0.01F && b.x <= comp->width() + 0.01F &&
                  b.y <= comp->height() + 0.01F)
          << at << " [" << a.x << ", " << a.y << " .. " << b.x << ", " << b.y << "] outside " << comp->width()
          << " x " << comp->height();
    }
    CheckTree(*child, at);
  }
}

TEST_F(UiPackagesTest, BothPackagesLoadWithAtlasesThatMatchTheirDescriptions) {
  LoadBoth();
  for (const char* name : {"Loading", "Common", "Menus"}) {
    const UIPackage* pkg = UIPackage::GetByName(name);
    ASSERT_NE(pkg, nullptr) << name;
    // Without this, a package that lists no atlases would pass, since the loop below would have
    // nothing to check.
    ASSERT_FALSE(pkg->atlases().empty()) << name;
    for (const auto& atlas : pkg->atlases()) {
      ASSERT_NE(atlas.texture, nullptr) << name << " " << atlas.file;
      // Compares the size stored in the image bytes with the size the package description states.
      // Bytes that are no PNG come back as {0, 0} and so fail against any real size.
      EXPECT_EQ(PngSize(atlas.texture->bytes), std::make_pair(atlas.width, atlas.height))
          << name << " " << atlas.file;
    }
    for (const auto& item : pkg->items()) {
      if (item->type != eng::ui::PackageItemType::Image) { continue; }
      EXPECT_NE(item->sprite.texture, nullptr) << name << "/" << item->name;
      EXPECT_FALSE(item->sprite.IsEmpty()) << name << "/" << item->name;
    }
  }
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty vector. The other tests that end this way rely on the same rule.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(UiPackagesTest, EveryItemBuildsAndFitsTheDesignScreen) {
  LoadBoth();
  // Binding comes before any object is created, so items that have a binder class are built as
  // that class and the tree is checked in the form the game uses.
  CommonBinder::BindAll();
  LoadingBinder::BindAll();
  MenusBinder::BindAll();
  for (const char* name : {"Loading", "Common", "Menus"}) {
    for (const auto& item : UIPackage::GetByName(name)->items()) {
      const std::string where = std::string(name) + "/" + item->name;
      const auto obj = UIPackage::CreateObject(name, item->name);
      ASSERT_NE(obj, nullptr) << where;
      // The lower limits matter as much as the upper ones: an item of zero size would otherwise
      // count as fitting the screen.
      EXPECT_GT(obj->width(), 0.0F) << where;
      EXPECT_LE(obj->width(), kDesignW) << where;
      EXPECT_GT(obj->height(), 0.0F) << where;
      EXPECT_LE(obj->height(), kDesignH) << where;
      CheckTree(*obj, where);
    }
  }
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Every binder class of the packages the game loads, as the generator lists them.
std::vector<const BinderClass*> AllBinderClasses() {
  std::vector<const BinderClass*> out;
  // The loop runs over the addresses of the three lists, so no list is copied. What is collected
  // are the pointers they hold, in the order Common, Loading, Menus.
  for (const auto* list : {&CommonBinder::Classes(), &LoadingBinder::Classes(), &MenusBinder::Classes()}) {
    out.insert(out.end(), list->begin(), list->end());
  }
  return out;
}

// Each listed part of object (made as binder) is found; parts that are binder classes
// themselves have their own parts checked too.
void ExpectEveryPart(const BinderClass& binder, const UIComponent& object, const std::string& where) {
  // fields() returns one entry per listed part, in the order of binder.parts, so index i means the
  // same part in both.
  const auto fields = binder.fields(object);
  // This must stop the function, because the loop indexes parts by the length of fields. A
  // different length is taken as the sign that the object was not built as the binder class.
  ASSERT_EQ(fields.size(), binder.parts.size()) << where << " is not made as its binder class";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const BinderPart& part = binder.parts[i];
    EXPECT_NE(fields[i].pointer, nullptr) << where << " part " << part.name << " (" << part.kind << ")";
    // Only a part that has a binder class of its own is followed. The component pointer is tested
    // as well, so a part that wasn't found is reported once above and not dereferenced here.
    if (part.binder != nullptr && fields[i].component != nullptr) {
      ExpectEveryPart(part.binder(), *fields[i].component, where + "." + part.name);
    }
  }
}

// Fields are typed by kind and filled by a checked lookup, so a non-null field is a part of the
// right kind; nested parts made from a bound item are their binder class too.
TEST_F(UiPackagesTest, BinderClassesFindEveryNamedPartWithItsKind) {
  LoadBoth();
  CommonBinder::BindAll();
  LoadingBinder::BindAll();
  MenusBinder::BindAll();
  // Guards the loop below, which would pass without checking anything if the lists were empty.
  ASSERT_FALSE(AllBinderClasses().empty());
  for (const BinderClass* binder : AllBinderClasses()) {
    const auto object = binder->create();
    ASSERT_NE(object, nullptr) << binder->url;
    ExpectEveryPart(*binder, *object, binder->url);
  }
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(UiPackagesTest, BindAllRegistersExactlyTheBinderItems) {
  LoadBoth();
  CommonBinder::BindAll();
  LoadingBinder::BindAll();
  MenusBinder::BindAll();
  std::set<std::string> bound;
  // The URLs of all binder classes form the expected set; the loop below compares it with what the
  // factory really makes.
  for (const BinderClass* binder : AllBinderClasses()) { bound.insert(binder->url); }
  for (const char* name : {"Loading", "Common", "Menus"}) {
    for (const auto& item : UIPackage::GetByName(name)->items()) {
      // Images and other items that are not components can't have a binder class, so they take no
      // part in the comparison.
      if (!item->IsComponent()) { continue; }
      const std::string url = UIPackage::GetItemURL(name, item->name);
      const auto obj = UIPackage::CreateObject(name, item->name);
      ASSERT_NE(obj, nullptr) << url;
      // typeid gives the run-time class only for a reference to a polymorphic object; applied to
      // the pointer it would name the static pointer type.
      const auto& made = *obj;
      const std::string type = typeid(made).name();
      // Comparing two booleans catches both mistakes: a listed item that was made as a plain
      // component, and an unlisted one that was made as a binder class. The text of name() depends
      // on the compiler, so the test searches for the prefix instead of comparing whole names.
      EXPECT_EQ(type.find("UI_") != std::string::npos, bound.count(url) > 0) << url << " made as " << type;
    }
  }
}

TEST_F(UiPackagesTest, BattleNoTouchAreaCoversTheReloadButtonAndTheSetting) {
  LoadBoth();
  CommonBinder::BindAll();
  const auto view = UI_ViewBattle::CreateInstance();
  ASSERT_NE(view, nullptr);
  // The HUD's test takes the area's position as the centre of its rectangle.
  const eng::ui::UILoader& area = *view->b_lad_unTouchArea;
  // With the position as centre, an area at x 320 and 200 wide would run from 220 to 420.
  const float l = area.x() - area.width() / 2;
  const float t = area.y() - area.height() / 2;
  const float r = area.x() + area.width() / 2;
  const float b = area.y() + area.height() / 2;
  EXPECT_TRUE(l >= 0 && t >= 0 && r <= kDesignW && b <= kDesignH);
  const std::vector<std::pair<const char*, const UIObject*>> inside = {{"b_btn_bullet", view->b_btn_bullet},
                                                                       {"b_btn_setting", view->b_btn_setting},
                                                                       {"b_com_reload", view->b_com_reload}};
  for (const auto& [name, obj] : inside) {
    // LocalToParent gives coordinates in the part's parent, so comparing them with the area's
    // edges relies on the parts and the area having the same parent.
    const eng::ui::Vec2 a = obj->LocalToParent({0, 0});
    const eng::ui::Vec2 z = obj->LocalToParent({obj->width(), obj->height()});
    EXPECT_TRUE(a.x >= l && a.y >= t && z.x <= r && z.y <= b) << name << " lies outside the no-touch area";
  }
  // A large reload target at the bottom right; the top band holds health, kills and gold.
  EXPECT_GE(view->b_btn_bullet->width(), 160.0F);
  EXPECT_GE(view->b_btn_bullet->height(), 96.0F);
  EXPECT_GT(view->b_btn_bullet->x(), kDesignW / 2);
  // Three quarters of 1136 is 852, so the button has to start in the lowest quarter of the screen.
  EXPECT_GT(view->b_btn_bullet->y(), kDesignH * 0.75F);
  EXPECT_LT(view->b_prg_hp->x(), view->b_txt_target->x());
  EXPECT_LT(view->b_txt_target->x(), view->b_txt_gold->x());
  // The casts give the list a single element type; the three fields have different pointer types,
  // from which the loop could not deduce one.
  for (const UIObject* top :
       {static_cast<const UIObject*>(view->b_prg_hp), static_cast<const UIObject*>(view->b_txt_target),
        static_cast<const UIObject*>(view->b_txt_gold)}) {
    EXPECT_LT(top->y() + top->height(), 120.0F) << top->name();
  }
}

// Runtime lookups report what a changed layout lost instead of leaving a silent null.
TEST_F(UiPackagesTest, MissingOrMistypedPartsAndUnboundCreationAreReported) {
  struct Row {
    const char* child;  // the b_prg_load child, or "" for none
    const char* error;
  };
  // The first row leaves the part out, the second has a part with the right name but the wrong
  // kind. Both must give the same message, because the lookup treats a mistyped part as not found.
  const Row rows[] = {
      {"", "UI_ViewLoading ui://Loading/ViewLoading: no progressBar part 'b_prg_load'"},
      {R"({"kind": "text", "name": "b_prg_load", "text": "50"})",
       "UI_ViewLoading ui://Loading/ViewLoading: no progressBar part 'b_prg_load'"},
  };
  for (const auto& row : rows) {
    // Each row adds a package named Loading again, so the previous one and its bindings have to go
    // first.
    Reset();
    const std::string description = std::string(R"({"name": "Loading", "items": [{"name": "ViewLoading",
        "type": "component", "size": [640, 1136], "children": [)") +
                                    row.child + "]}]}";
    ASSERT_NE(UIPackage::AddPackage(description), nullptr) << UIPackage::LastError();
    LoadingBinder::BindAll();
    const auto view = UI_ViewLoading::CreateInstance();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->b_prg_load, nullptr);
    const auto errors = Errors();
    ASSERT_FALSE(errors.empty());
    // Looks at the last error because errors_ still holds those of earlier rows.
    EXPECT_EQ(errors.back(), row.error);
  }
  // Only the bindings are cleared. The package of the last row stays loaded, so the item itself
  // still exists and what fails is the missing class.
  eng::ui::UIObjectFactory::Clear();  // made without BindAll: a plain component, no binder class
  EXPECT_EQ(UI_ViewLoading::CreateInstance(), nullptr);
  EXPECT_NE(Errors().back().find("call LoadingBinder::BindAll() first"), std::string::npos)
      << Errors().back();
}

// The generator run on small inputs: good ones give typed fields, bad ones fail naming the
// file, item and part.
TEST(UiBinderGen, TypesFieldsAndRefusesBadInputByName) {
  // The process id in the name keeps test runs that go on at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("ui_binder_gen_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto write = [&](const std::string& file, const std::string& text) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the generator starts. Opening it this way also replaces what an earlier row wrote.
    std::ofstream(dir / file) << text;
  };
  // b_btn_plain is named like a button but made from Bar, a progress bar. The "wrong item type"
  // row needs this mismatch; the rows that succeed don't list the part, so it doesn't disturb
  // them.
  const std::string good_pkg = R"({"name": "Demo", "items": [
      {"name": "Btn", "type": "button", "controllers": [{"name": "button", "pages": ["up", "down"]}]},
      {"name": "Bar", "type": "progressBar"},
      {"name": "Box", "type": "component"},
      {"name": "View", "type": "component", "transitions": [{"name": "t0", "items": []}], "children": [
        {"name": "b_btn_ok", "src": "Btn"}, {"name": "b_btn_plain", "src": "Bar"}, {"name": "b_prg", "src": "Bar"},
        {"kind": "text", "name": "b_txt"}, {"name": "b_com", "src": "Box"}]}]})";
  struct Row {
    const char* what;
    std::string pkg;      // Demo_wdg.bytes
    std::string binders;  // binders.txt
    const char* expect;   // in the header on success, else in the error
    bool ok;
  };
  // The entry runs on to a second, indented line, so the rows that succeed also show that a part
  // list may be continued.
  const std::string view_line =
      "Demo/View: button b_btn_ok, progressBar b_prg,\n  text b_txt, component b_com, transition t0\n";
  // The first two rows differ only in the Demo/Btn line: with it b_btn_ok has the type UI_Btn,
  // without it the engine's UIButton. The last two rows have an empty binder list, so the package
  // alone must cause the refusal.
  const Row rows[] = {
      {"typed fields", good_pkg, "Demo/Btn: controller button\n" + view_line, "UI_Btn* b_btn_ok = nullptr;",
       true},
      {"unbound item kind", good_pkg, view_line, "eng::ui::UIButton* b_btn_ok = nullptr;", true},
      {"plain kinds", good_pkg, view_line, "eng::ui::UIProgressBar* b_prg = nullptr;", true},
      {"missing child", good_pkg, "Demo/View: text b_nope\n", "item 'View' part 'b_nope' (text", false},
      {"wrong kind", good_pkg, "Demo/View: loader b_txt\n", "part 'b_txt' (loader, listed at", false},
      {"wrong item type", good_pkg, "Demo/View: button b_btn_plain\n", "made from 'Bar', a progressBar",
       false},
      {"missing controller", good_pkg, "Demo/Btn: controller b_c_x\n", "part 'b_c_x' (controller", false},
      {"missing item", good_pkg, "Demo/Gone: text x\n", "no item 'Gone'", false},
      {"unknown package", good_pkg, "Other/View: text b_txt\n", "package 'Other' is not among", false},
      {"bad list line", good_pkg, "View text b_txt\n", "binders.txt:1: expected 'Package/Item", false},
      {"bad json", "{\"name\": \"Demo\", ", "", "Demo_wdg.bytes: not JSON", false},
      {"name and file differ", R"({"name": "Other", "items": []})", "", "name 'Other' does not match", false},
  };
  for (const auto& row : rows) {
    // Removes the header of an earlier row, so a generator that wrote nothing can't pass on old
    // output.
    fs::remove_all(dir / "out");
    write("Demo_wdg.bytes", row.pkg);
    write("binders.txt", row.binders);
    const std::string cmd = std::string(UI_BINDER_GEN) + " --out " + (dir / "out").string() + " --binders " +
                            (dir / "binders.txt").string() + " " + (dir / "Demo_wdg.bytes").string() +
                            " 2> " + (dir / "err.txt").string();
    // system() returns a wait status rather than the plain exit code, so the checks below only
    // tell zero from not zero.
    const int rc = std::system(cmd.c_str());
    if (row.ok) {
      ASSERT_EQ(rc, 0) << row.what << ": " << ReadText(dir / "err.txt");
      EXPECT_NE(ReadText(dir / "out" / "demo_binder.h").find(row.expect), std::string::npos) << row.what;
    } else {
      EXPECT_NE(rc, 0) << row.what;
      EXPECT_NE(ReadText(dir / "err.txt").find(row.expect), std::string::npos)
          << row.what << ": " << ReadText(dir / "err.txt");
    }
  }
  fs::remove_all(dir);
}

}  // namespace
