// Package descriptions read and checked whole before anything is registered (the JSON library
// stays in this file). Every error names the path of the field
// ("items[2] 'ViewBattle'.children[4] 'b_txt_hp'.fontSize: ...").
#include "engine/ui/ui_package_parser.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/core/json_fields.h"
#include "engine/ui/package_item.h"
#include "engine/ui/transition.h"

namespace eng::ui {

using Json = json::Json;

namespace {

// Reads a JSON package description into a UIPackage and stops at the first fault by throwing
// PackageError with the path of the field. Small helpers read one typed field each, with a
// fallback when it is absent, and Impl uses them to fill the package. Atlases are read before
// items because sprites are checked against them, and an item's children before its transitions,
// which name them. References between children and items are checked after all items are read. A
// throw leaves the package partly filled, so the caller must discard it.
struct PackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Handed to kFields as its way to raise errors, so that faults found by the shared JSON reader and
// by this parser arrive as the same exception type.
void RaisePackageError(const std::string& text) { throw PackageError(text); }
constexpr json::FieldReader kFields{&RaisePackageError};

// Must not return: Enum ends with this call instead of a return statement, and callers use a
// pointer right after the null check that leads here.
[[noreturn]] void Fail(const std::string& path, const std::string& what) { kFields.Fail(path, what); }

// [SECTION] typed field reads

const Json* Find(const Json& obj, const char* key) {
  // An explicit null counts as absent, so "size": null gives the same result as no size at all.
  // The pointer leads into the JSON tree and is valid as long as that tree.
  auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

// 'required' refuses an absent or null field but lets an empty string through; callers that need
// text, such as the item name, test for that themselves.
std::string Str(const Json& obj, const char* key, const std::string& path, bool required = false,
                std::string fallback = "") {
  const Json* v = Find(obj, key);
  if (v == nullptr) {
    if (required) { Fail(path, std::string("'") + key + "' is missing"); }
    return fallback;
  }
  return kFields.String(*v, path + "." + key);
}

double Num(const Json& obj, const char* key, const std::string& path, double fallback) {
  const Json* v = Find(obj, key);
  if (v == nullptr) { return fallback; }
  return kFields.Number(*v, path + "." + key);
}

float Flt(const Json& obj, const char* key, const std::string& path, float fallback) {
  const Json* v = Find(obj, key);
  return v == nullptr ? fallback : kFields.Float(*v, path + "." + key);
}

int Int(const Json& obj, const char* key, const std::string& path, int fallback) {
  const Json* v = Find(obj, key);
  if (v == nullptr) { return fallback; }
  // Sizes, indices and faces: far inside the int range, so sums of them cannot overflow.
  const int i = kFields.Int(*v, path + "." + key);
  // Both limits are allowed: 1000000000 passes and 1000000001 fails. Negative numbers pass too, so
  // callers refuse them where they make no sense, as for atlas sizes and font faces.
  if (i < -1000000000 || i > 1000000000) { Fail(path + "." + key, v->dump() + " is out of range"); }
  return i;
}

bool Bool(const Json& obj, const char* key, const std::string& path, bool fallback) {
  const Json* v = Find(obj, key);
  if (v == nullptr) { return fallback; }
  return kFields.Bool(*v, path + "." + key);
}

Vec2 PairOf(const Json& v, const std::string& path) {
  float ab[2];
  kFields.Floats(v, path, ab, 2);
  return {ab[0], ab[1]};
}

// Keeps "not given" apart from a pair of zeros. The builder needs the difference for xy and size,
// which it leaves untouched when they are empty.
std::optional<Vec2> Pair(const Json& obj, const char* key, const std::string& path) {
  const Json* v = Find(obj, key);
  if (v == nullptr) { return std::nullopt; }
  return PairOf(*v, path + "." + key);
}

Color ColorOf(const Json& v, const std::string& path) {
  if (!v.is_string()) { kFields.Expected(path, "a colour \"#RRGGBB\" or \"#AARRGGBB\"", v); }
  auto c = Color::Parse(v.get<std::string>());
  // Text that is not a colour is quoted in the error, while a value that is no string at all has
  // been reported as a wrong type above.
  if (!c) { Fail(path, "'" + v.get<std::string>() + "' is not a colour \"#RRGGBB\" or \"#AARRGGBB\""); }
  return *c;
}

std::optional<Color> ColorField(const Json& obj, const char* key, const std::string& path) {
  const Json* v = Find(obj, key);
  if (v == nullptr) { return std::nullopt; }
  return ColorOf(*v, path + "." + key);
}

// Compares the text exactly, so "Left" is not "left". 'known' collects the names passed on the way
// and holds the whole table by the time the search fails; for autoSize the error lists "none,
// both, height".
template <class E>
E Enum(const Json& obj, const char* key, const std::string& path,
       const std::vector<std::pair<std::string, E>>& names, E fallback) {
  const Json* v = Find(obj, key);
  if (v == nullptr) { return fallback; }
  const auto text = kFields.String(*v, path + "." + key);
  std::string known;
  for (const auto& [n, e] : names) {
    if (n == text) { return e; }
    known += (known.empty() ? "" : ", ") + n;
  }
  Fail(path + "." + key, "unknown value '" + text + "' (one of: " + known + ")");
}

// An absent list yields a shared static empty array, so callers can loop without a check and the
// returned reference stays valid. Otherwise the reference leads into the caller's JSON.
const Json& Array(const Json& obj, const char* key, const std::string& path) {
  static const Json empty = Json::array();
  const Json* v = Find(obj, key);
  if (v == nullptr) { return empty; }
  return kFields.Array(*v, path + "." + key);
}

void RequireObject(const Json& v, const std::string& path) { kFields.Object(v, path); }

// A file named by a description stays inside the package's folder: no absolute paths, no
// ".." segments, no backslashes.
std::string SafeRelativeFile(const Json& obj, const char* key, const std::string& path) {
  std::string file = Str(obj, key, path, true);
  const std::string at = path + "." + key;
  if (file.empty()) { Fail(at, "empty file name"); }
  // Refusing ':' keeps out drive letters such as "C:x.png" as well as URLs with a scheme. front()
  // relies on the empty name having been refused above.
  if (file.front() == '/' || file.find('\\') != std::string::npos || file.find(':') != std::string::npos) {
    Fail(at, "'" + file + "' must be a path relative to the package folder");
  }
  size_t start = 0;
  // Compares whole segments: "img/../x.png" splits into "img", ".." and "x.png" and is refused at
  // the second, while "a..b.png" is one segment and passes.
  while (start <= file.size()) {
    const size_t slash = file.find('/', start);
    const std::string segment =
        file.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment == "..") { Fail(at, "'" + file + "' leaves the package folder"); }
    if (slash == std::string::npos) { break; }
    start = slash + 1;
  }
  return file;
}

// The tables map the spellings a description may use to enum values, and their order is the order
// in error messages. They are filled during static initialisation, so no static object in another
// source file may parse a package from its constructor.
const std::vector<std::pair<std::string, AlignType>> kAlign{
    {"left", AlignType::Left}, {"center", AlignType::Center}, {"right", AlignType::Right}};
const std::vector<std::pair<std::string, VertAlignType>> kVAlign{
    {"top", VertAlignType::Top}, {"middle", VertAlignType::Middle}, {"bottom", VertAlignType::Bottom}};
const std::vector<std::pair<std::string, AutoSizeType>> kAutoSize{
    {"none", AutoSizeType::None}, {"both", AutoSizeType::Both}, {"height", AutoSizeType::Height}};
const std::vector<std::pair<std::string, RelationType>> kRelation{
    {"width", RelationType::Width}, {"height", RelationType::Height}, {"size", RelationType::Size}};
const std::vector<std::pair<std::string, FillType>> kFill{
    {"none", FillType::None}, {"scale", FillType::Scale}, {"scaleFree", FillType::ScaleFree}};
const std::vector<std::pair<std::string, ListLayoutType>> kLayout{{"column", ListLayoutType::SingleColumn},
                                                                  {"row", ListLayoutType::SingleRow}};
const std::vector<std::pair<std::string, ScrollType>> kScroll{
    {"vertical", ScrollType::Vertical}, {"horizontal", ScrollType::Horizontal}, {"both", ScrollType::Both}};
const std::vector<std::pair<std::string, ButtonMode>> kMode{{"common", ButtonMode::Common},
                                                            {"check", ButtonMode::Check}};
// The type also selects how Parse reads the rest of the item: image and movieclip have a branch
// each, and the other five share the component branch.
const std::vector<std::pair<std::string, PackageItemType>> kItemType{
    {"component", PackageItemType::Component}, {"button", PackageItemType::Button},
    {"label", PackageItemType::Label},         {"progressBar", PackageItemType::ProgressBar},
    {"slider", PackageItemType::Slider},       {"image", PackageItemType::Image},
    {"movieclip", PackageItemType::MovieClip}};
const std::vector<std::pair<std::string, TransitionAction>> kAction{{"alpha", TransitionAction::Alpha},
                                                                    {"scale", TransitionAction::Scale},
                                                                    {"xy", TransitionAction::XY},
                                                                    {"visible", TransitionAction::Visible},
                                                                    {"color", TransitionAction::Color}};
// A new kind must also be added to the error text in ParseChild and given a branch in BuildChild,
// which treats a kind it has no branch for as a package item to be found through 'src'.
const std::set<std::string> kChildKinds{"graph",  "image", "movieclip", "text",
                                        "loader", "group", "list",      "component"};

// Called before the element has been checked to be an object, so it tests the types itself and
// adds the name only when there is a string to show.
std::string Label(const std::string& base, size_t index, const Json& v) {
  std::string out = base + "[" + std::to_string(index) + "]";
  if (v.is_object()) {
    auto it = v.find("name");
    if (it != v.end() && it->is_string()) { out += " '" + it->get<std::string>() + "'"; }
  }
  return out;
}

}  // namespace

// Holds the package being filled for the length of one Parse call. It can write the private fields
// because UIPackage names the enclosing PackageParser as a friend.
struct PackageParser::Impl {
  UIPackage& pkg;

  // Reads the sprite fields straight from the item or frame object passed in. The atlases must be
  // parsed already, since an unknown atlas id is an error.
  Sprite ParseSprite(const Json& v, const std::string& path) {
    Sprite s;
    s.atlas = Str(v, "atlas", path, true);
    const auto atlas = std::find_if(pkg.atlases_.begin(), pkg.atlases_.end(),
                                    [&](const AtlasInfo& a) { return a.id == s.atlas; });
    if (atlas == pkg.atlases_.end()) { Fail(path + ".atlas", "no atlas with id '" + s.atlas + "'"); }
    const Json* rect = Find(v, "rect");
    if (rect == nullptr) { Fail(path, "'rect' is missing"); }
    float r[4];  // x, y, width, height
    kFields.Floats(*rect, path + ".rect", r, 4);
    // One infinite or NaN number makes the sum non-finite, so a single test covers all four. The
    // sign tests alone would let NaN through, because comparisons with it are false.
    if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || !std::isfinite(r[0] + r[1] + r[2] + r[3])) {
      Fail(path + ".rect", "negative or non-finite values");
    }
    // An atlas side of 0 means its size was not given, and that side is not checked. With width
    // 256, x 200 and width 56 end exactly at the edge and pass; width 57 is refused.
    if ((atlas->width > 0 && r[0] + r[2] > static_cast<float>(atlas->width)) ||
        (atlas->height > 0 && r[1] + r[3] > static_cast<float>(atlas->height))) {
      Fail(path + ".rect", "lies outside atlas '" + s.atlas + "' (" + std::to_string(atlas->width) + " x " +
                               std::to_string(atlas->height) + ")");
    }
    s.rect = {r[0], r[1], r[2], r[3]};
    s.rotated = Bool(v, "rotated", path, false);
    if (const Json* grid = Find(v, "scale9Grid"); grid != nullptr) {
      float g[4];  // x, y, width, height
      kFields.Floats(*grid, path + ".scale9Grid", g, 4);
      // Written as a negated "all at least 0" so that NaN fails too. The limits come from the
      // sprite's drawn size, and its rect and rotation are set before this point.
      if (!(g[0] >= 0 && g[1] >= 0 && g[2] >= 0 && g[3] >= 0) || g[0] + g[2] > s.drawnWidth() ||
          g[1] + g[3] > s.drawnHeight()) {
        Fail(path + ".scale9Grid", "must lie inside the sprite (" +
                                       std::to_string(static_cast<int>(s.drawnWidth())) + " x " +
                                       std::to_string(static_cast<int>(s.drawnHeight())) + ")");
      }
      s.scale9Grid = Rect{g[0], g[1], g[2], g[3]};
    }
    return s;
  }

  // Reads all fields whatever the kind, so a badly typed fontSize is refused even on an image;
  // BuildChild later uses those that fit. Names of groups, controllers, siblings and items are
  // left to CheckReferences.
  ChildDesc ParseChild(const Json& v, const std::string& path) {
    RequireObject(v, path);
    ChildDesc c;
    c.name = Str(v, "name", path);
    c.src = Str(v, "src", path);
    // With 'src' and no 'kind' the child is a component: {"src": "Bar"} is enough. With neither,
    // the kind stays empty and is refused below.
    c.kind = Str(v, "kind", path, false, c.src.empty() ? "" : "component");
    if (c.kind.empty()) { Fail(path, "'kind' is missing"); }
    if (kChildKinds.count(c.kind) == 0) {
      Fail(path + ".kind", "unknown kind '" + c.kind +
                               "' (one of: graph, image, movieclip, text, loader, group, list, component)");
    }
    // These are the three kinds that BuildChild makes from a package item, so without 'src' there
    // would be nothing to build.
    if ((c.kind == "component" || c.kind == "image" || c.kind == "movieclip") && c.src.empty()) {
      Fail(path, "a " + c.kind + " child needs 'src' (an item name or URL)");
    }
    c.group = Str(v, "group", path);
    c.xy = Pair(v, "xy", path);
    c.size = Pair(v, "size", path);
    if (c.size && (c.size->x < 0 || c.size->y < 0)) { Fail(path + ".size", "negative size"); }
    c.pivot = Pair(v, "pivot", path).value_or(Vec2{0.0F, 0.0F});
    c.pivotAsAnchor = Bool(v, "anchor", path, false);
    c.scale = Pair(v, "scale", path).value_or(Vec2{1.0F, 1.0F});
    c.rotation = Flt(v, "rotation", path, 0.0F);
    c.alpha = Flt(v, "alpha", path, 1.0F);
    c.visible = Bool(v, "visible", path, true);
    c.touchable = Bool(v, "touchable", path, true);
    c.color = ColorField(v, "color", path);
    c.tooltips = Str(v, "tooltips", path);
    if (const Json* gear = Find(v, "gearDisplay")) {
      const std::string gpath = path + ".gearDisplay";
      RequireObject(*gear, gpath);
      GearDisplayDesc g;
      g.controller = Str(*gear, "controller", gpath, true);
      const Json& pages = Array(*gear, "pages", gpath);
      for (size_t i = 0; i < pages.size(); ++i) {
        // Any integer is accepted here; CheckReferences compares the pages with the controller's
        // page count once the whole item is known.
        g.pages.push_back(kFields.Int(pages[i], gpath + ".pages[" + std::to_string(i) + "]"));
      }
      c.gearDisplay = std::move(g);
    }
    const Json& relations = Array(v, "relations", path);
    for (size_t i = 0; i < relations.size(); ++i) {
      const std::string rpath = path + ".relations[" + std::to_string(i) + "]";
      RequireObject(relations[i], rpath);
      // A missing target stays empty, which BuildComponent takes as the component itself. A
      // missing type means Size.
      c.relations.push_back({Str(relations[i], "target", rpath),
                             Enum(relations[i], "type", rpath, kRelation, RelationType::Size)});
    }
    c.lineSize = Flt(v, "lineSize", path, 0.0F);
    c.lineColor = ColorField(v, "lineColor", path).value_or(Color::Black());
    c.fillColor = ColorField(v, "fillColor", path).value_or(Color::White());
    c.text = Str(v, "text", path);
    c.font = Str(v, "font", path);
    c.fontSize = Flt(v, "fontSize", path, 12.0F);
    // The negated form refuses NaN as well as zero and negative sizes. Children without text pass
    // through the default of 12.
    if (!(c.fontSize > 0.0F)) { Fail(path + ".fontSize", "must be greater than 0"); }
    c.align = Enum(v, "align", path, kAlign, AlignType::Left);
    c.verticalAlign = Enum(v, "verticalAlign", path, kVAlign, VertAlignType::Top);
    c.autoSize = Enum(v, "autoSize", path, kAutoSize, AutoSizeType::Both);
    c.letterSpacing = Flt(v, "letterSpacing", path, 0.0F);
    c.leading = Flt(v, "leading", path, 3.0F);
    c.stroke = Flt(v, "stroke", path, 0.0F);
    if (c.stroke < 0.0F) { Fail(path + ".stroke", "must not be negative"); }
    c.strokeColor = ColorField(v, "strokeColor", path).value_or(Color::Black());
    c.shadowOffset = Pair(v, "shadowOffset", path).value_or(Vec2{0.0F, 0.0F});
    c.shadowColor = ColorField(v, "shadowColor", path).value_or(Color::Black());
    c.url = Str(v, "url", path);
    c.fill = Enum(v, "fill", path, kFill, FillType::None);
    c.loaderAutoSize = Bool(v, "loaderAutoSize", path, false);
    // Optional fields are set only when present, so "title": "" clears the title while no title at
    // all keeps the item's own. As presence is tested first, the fallbacks in these calls are not
    // used.
    if (Find(v, "title") != nullptr) { c.title = Str(v, "title", path); }
    if (Find(v, "icon") != nullptr) { c.icon = Str(v, "icon", path); }
    if (Find(v, "value") != nullptr) { c.value = Num(v, "value", path, 0.0); }
    if (Find(v, "max") != nullptr) { c.max = Num(v, "max", path, 100.0); }
    // Stays as written, a bare name or a URL; BuildChild completes a bare name with the package.
    c.defaultItem = Str(v, "defaultItem", path);
    c.layout = Enum(v, "layout", path, kLayout, ListLayoutType::SingleColumn);
    c.lineGap = Flt(v, "lineGap", path, 0.0F);
    c.columnGap = Flt(v, "columnGap", path, 0.0F);
    const Json& items = Array(v, "items", path);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!items[i].is_string()) {
        kFields.Expected(path + ".items[" + std::to_string(i) + "]", "an item URL", items[i]);
      }
      c.items.push_back(items[i].get<std::string>());
    }
    // An empty 'items' array is accepted on any kind, since it asks for nothing.
    if (!c.items.empty() && c.kind != "list") { Fail(path + ".items", "only a list has items"); }
    if (Find(v, "playing") != nullptr) { c.playing = Bool(v, "playing", path, true); }
    if (Find(v, "frame") != nullptr) { c.frame = Int(v, "frame", path, 0); }
    return c;
  }

  // Fills just the members the action uses: 'a' for alpha, 'a' and 'b' for scale and xy, 'flag'
  // for visible, 'color' for color. A new action needs a case here, or its JSON value would be
  // ignored and a default returned.
  TransitionValue ParseValue(const Json& v, TransitionAction action, const std::string& path) {
    TransitionValue out;
    switch (action) {
      case TransitionAction::Alpha:
        out.a = kFields.Float(v, path);
        break;
      case TransitionAction::Scale:
      case TransitionAction::XY: {
        const Vec2 p = PairOf(v, path);
        out.a = p.x;
        out.b = p.y;
        break;
      }
      case TransitionAction::Visible:
        out.flag = kFields.Bool(v, path);
        break;
      case TransitionAction::Color:
        out.color = ColorOf(v, path);
        break;
    }
    return out;
  }

  // Needs item.children to be complete, since targets are looked up by name among them.
  TransitionDesc ParseTransition(const Json& v, const std::string& path, const PackageItem& item) {
    RequireObject(v, path);
    TransitionDesc t;
    t.name = Str(v, "name", path, true);
    const Json& items = Array(v, "items", path);
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string ipath = path + ".items[" + std::to_string(i) + "]";
      RequireObject(items[i], ipath);
      TransitionItem ti;
      ti.time = Flt(items[i], "time", ipath, 0.0F);
      if (ti.time < 0.0F) { Fail(ipath + ".time", "negative time"); }
      ti.target = Str(items[i], "target", ipath);
      // An empty target is accepted without a lookup; any other text must be the name of a direct
      // child.
      if (!ti.target.empty()) {
        const bool known = std::any_of(item.children.begin(), item.children.end(),
                                       [&](const ChildDesc& c) { return c.name == ti.target; });
        if (!known) { Fail(ipath + ".target", "no child named '" + ti.target + "'"); }
      }
      // Tested separately because Enum would turn a missing type into Alpha without a word.
      if (Find(items[i], "type") == nullptr) { Fail(ipath, "'type' is missing"); }
      ti.action = Enum(items[i], "type", ipath, kAction, TransitionAction::Alpha);
      ti.tween = Bool(items[i], "tween", ipath, false);
      ti.duration = Flt(items[i], "duration", ipath, 0.0F);
      if (ti.duration < 0.0F) { Fail(ipath + ".duration", "negative duration"); }
      const std::string ease = Str(items[i], "ease", ipath, false, "quadOut");
      // The default "quadOut" goes through the same lookup, so ParseEase must keep knowing that
      // name or items without 'ease' would be refused.
      const auto parsed = tween::ParseEase(ease);
      if (!parsed) { Fail(ipath + ".ease", "unknown ease '" + ease + "'"); }
      ti.ease = *parsed;
      const Json* start = Find(items[i], "start");
      if (start == nullptr) { Fail(ipath, "'start' is missing"); }
      ti.start = ParseValue(*start, ti.action, ipath + ".start");
      if (ti.tween) {
        const Json* end = Find(items[i], "end");
        if (end == nullptr) { Fail(ipath, "a tweened item needs 'end'"); }
        ti.end = ParseValue(*end, ti.action, ipath + ".end");
      } else {
        // Without a tween both ends hold the same value, and an 'end' in the description is not
        // read.
        ti.end = ti.start;
      }
      t.items.push_back(std::move(ti));
    }
    return t;
  }

  // Checks the names one item uses: groups, gear controllers and pages, relation targets and local
  // sources. Everything it looks up must be parsed already, which is why Parse calls it last.
  void CheckReferences(const PackageItem& item, const std::string& path) {
    std::map<std::string, const ChildDesc*> by_name;
    for (const auto& c : item.children) {
      // emplace keeps the first child of a name, so a later one with the same name is not the one
      // found. Unnamed children cannot be referred to.
      if (!c.name.empty()) { by_name.emplace(c.name, &c); }
    }
    for (size_t i = 0; i < item.children.size(); ++i) {
      const ChildDesc& c = item.children[i];
      const std::string cpath =
          path + ".children[" + std::to_string(i) + "]" + (c.name.empty() ? "" : " '" + c.name + "'");
      if (!c.group.empty()) {
        auto it = by_name.find(c.group);
        // Finding the name is not enough; the sibling must be of kind "group", as BuildComponent
        // casts it to UIGroup.
        if (it == by_name.end() || it->second->kind != "group") {
          Fail(cpath + ".group", "no group named '" + c.group + "'");
        }
      }
      if (c.gearDisplay) {
        const auto ctrl =
            std::find_if(item.controllers.begin(), item.controllers.end(),
                         [&](const ControllerDesc& d) { return d.name == c.gearDisplay->controller; });
        if (ctrl == item.controllers.end()) {
          Fail(cpath + ".gearDisplay.controller", "no controller named '" + c.gearDisplay->controller + "'");
        }
        for (int page : c.gearDisplay->pages) {
          // Pages count from 0: with two pages, 0 and 1 pass while -1 and 2 fail. A controller
          // without pages refuses every page number.
          if (page < 0 || page >= static_cast<int>(ctrl->pages.size())) {
            Fail(cpath + ".gearDisplay.pages", "page " + std::to_string(page) +
                                                   " is out of range (controller '" + ctrl->name + "' has " +
                                                   std::to_string(ctrl->pages.size()) + ")");
          }
        }
      }
      for (const auto& r : c.relations) {
        // The empty target and "root" stand for the component itself and the UI root, so they need
        // no sibling.
        if (!r.target.empty() && r.target != "root" && by_name.count(r.target) == 0) {
          Fail(cpath + ".relations", "no sibling named '" + r.target + "'");
        }
      }
      // URLs are left out because they may point into a package that is added later; BuildChild
      // reports those that cannot be found when the object is built. Local sources may be names or
      // ids.
      if (!c.src.empty() && c.src.rfind("ui://", 0) != 0) {
        if (pkg.FindItem(c.src) == nullptr) {
          Fail(cpath + ".src", "no item '" + c.src + "' in package '" + pkg.name_ + "'");
        }
      }
    }
  }

  // Expects a newly made package: its lists are appended to, and entries left from an earlier run
  // would be taken for duplicates.
  void Parse(std::string_view text) {
    // The registry puts "UIPackage <source>: " in front.
    const Json root = kFields.Parse(text, "");
    RequireObject(root, "description");
    pkg.name_ = Str(root, "name", "description", true);
    if (pkg.name_.empty() || pkg.name_.find('/') != std::string::npos) {
      Fail("name", "'" + pkg.name_ + "' is not a package name (non-empty, no '/')");
    }
    pkg.id_ = Str(root, "id", "description", false, pkg.name_);
    const Json& atlases = Array(root, "atlases", "description");
    for (size_t i = 0; i < atlases.size(); ++i) {
      const std::string path = "atlases[" + std::to_string(i) + "]";
      RequireObject(atlases[i], path);
      AtlasInfo a;
      a.id = Str(atlases[i], "id", path, true);
      a.file = SafeRelativeFile(atlases[i], "file", path);
      a.width = Int(atlases[i], "width", path, 0);
      a.height = Int(atlases[i], "height", path, 0);
      // Zero is allowed and is also the default; ParseSprite then skips the bounds check for that
      // side.
      if (a.width < 0 || a.height < 0) { Fail(path, "negative atlas size"); }
      for (const auto& other : pkg.atlases_) {
        // Sprites name their atlas by id and take the first match, so a second atlas with the same
        // id could not be reached.
        if (other.id == a.id) { Fail(path + ".id", "duplicate atlas id '" + a.id + "'"); }
      }
      // Copied before the move on the next line empties 'a'. The list holds the atlas files first
      // and the font files after them, each in the order of the description.
      pkg.files_.push_back(a.file);
      pkg.atlases_.push_back(std::move(a));
    }
    const Json& fonts = Array(root, "fonts", "description");
    for (size_t i = 0; i < fonts.size(); ++i) {
      const std::string path = "fonts[" + std::to_string(i) + "]";
      RequireObject(fonts[i], path);
      UIPackage::FontFile font;
      font.name = Str(fonts[i], "name", path, true);
      font.file = SafeRelativeFile(fonts[i], "file", path);
      font.face = Int(fonts[i], "face", path, 0);
      if (font.face < 0) { Fail(path + ".face", "negative face index"); }
      pkg.files_.push_back(font.file);
      pkg.font_files_.push_back(std::move(font));
    }
    const Json& items = Array(root, "items", "description");
    // Runs parallel to pkg.items_: each turn of the loop adds one entry to both or throws, so the
    // same index fits both in the final check.
    std::vector<std::string> item_paths;
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string path = Label("items", i, items[i]);
      item_paths.push_back(path);
      RequireObject(items[i], path);
      auto item = std::make_shared<PackageItem>();
      // A plain pointer back to the package, so pkg must stay at this address for as long as its
      // items are used.
      item->owner = &pkg;
      item->name = Str(items[i], "name", path, true);
      item->id = Str(items[i], "id", path, false, item->name);
      if (item->name.empty()) { Fail(path + ".name", "empty item name"); }
      for (const auto& other : pkg.items_) {
        // Names are unique among names and ids among ids, but one item's name may equal another's
        // id. FindItem looks for a name first, so the name wins then.
        if (other->name == item->name) { Fail(path + ".name", "duplicate item name '" + item->name + "'"); }
        if (other->id == item->id) { Fail(path + ".id", "duplicate item id '" + item->id + "'"); }
      }
      // Enum would read a missing type as a plain component, so its absence is refused first.
      if (Find(items[i], "type") == nullptr) { Fail(path, "'type' is missing"); }
      item->type = Enum(items[i], "type", path, kItemType, PackageItemType::Component);
      const Vec2 size = Pair(items[i], "size", path).value_or(Vec2{0.0F, 0.0F});
      if (size.x < 0 || size.y < 0) { Fail(path + ".size", "negative size"); }
      item->width = size.x;
      item->height = size.y;
      if (item->type == PackageItemType::Image) {
        item->sprite = ParseSprite(items[i], path);
        // An image without a size takes the drawn size of its sprite; a given size, even a
        // different one, is kept.
        if (!Find(items[i], "size")) {
          item->width = item->sprite.drawnWidth();
          item->height = item->sprite.drawnHeight();
        }
      } else if (item->type == PackageItemType::MovieClip) {
        item->interval = Flt(items[i], "interval", path, 0.1F);
        if (!(item->interval > 0.0F)) { Fail(path + ".interval", "must be greater than 0"); }
        const Json& frames = Array(items[i], "frames", path);
        for (size_t f = 0; f < frames.size(); ++f) {
          const std::string fpath = path + ".frames[" + std::to_string(f) + "]";
          RequireObject(frames[f], fpath);
          MovieFrame frame;
          frame.sprite = ParseSprite(frames[f], fpath);
          frame.addDelay = Flt(frames[f], "delay", fpath, 0.0F);
          item->frames.push_back(std::move(frame));
        }
        // Also protects the front() call below, which is undefined on an empty list.
        if (item->frames.empty()) { Fail(path + ".frames", "a movie clip needs at least one frame"); }
        if (!Find(items[i], "size")) {
          // The first frame alone decides the size; later frames may differ and are not looked at.
          item->width = item->frames.front().sprite.drawnWidth();
          item->height = item->frames.front().sprite.drawnHeight();
        }
      } else {
        // Component, button, label, progress bar and slider all come through here and all fields
        // are read for each; BuildComponent applies mode and sound to buttons, and value and max
        // to progress bars.
        item->opaque = Bool(items[i], "opaque", path, true);
        item->clipping = Bool(items[i], "clipping", path, false);
        // Left unset when absent, which tells BuildComponent not to enable scrolling.
        if (Find(items[i], "scroll") != nullptr) {
          item->scroll = Enum(items[i], "scroll", path, kScroll, ScrollType::Vertical);
        }
        item->mode = Enum(items[i], "mode", path, kMode, ButtonMode::Common);
        item->sound = Str(items[i], "sound", path);
        // A bar that gives neither field starts at 50 of 100, which is half full.
        item->value = Num(items[i], "value", path, 50.0);
        item->max = Num(items[i], "max", path, 100.0);
        const Json& controllers = Array(items[i], "controllers", path);
        for (size_t c = 0; c < controllers.size(); ++c) {
          const std::string cpath = Label(path + ".controllers", c, controllers[c]);
          RequireObject(controllers[c], cpath);
          ControllerDesc d;
          d.name = Str(controllers[c], "name", cpath, true);
          const Json& pages = Array(controllers[c], "pages", cpath);
          for (size_t p = 0; p < pages.size(); ++p) {
            if (!pages[p].is_string()) {
              kFields.Expected(cpath + ".pages[" + std::to_string(p) + "]", "a page name", pages[p]);
            }
            d.pages.push_back(pages[p].get<std::string>());
          }
          d.selected = Int(controllers[c], "selected", cpath, 0);
          // With three pages, 0 to 2 are valid. Without pages the number is not checked, and
          // BuildComponent does not apply it.
          if (!d.pages.empty() && (d.selected < 0 || d.selected >= static_cast<int>(d.pages.size()))) {
            Fail(cpath + ".selected", "page " + std::to_string(d.selected) + " is out of range");
          }
          item->controllers.push_back(std::move(d));
        }
        const Json& children = Array(items[i], "children", path);
        for (size_t c = 0; c < children.size(); ++c) {
          // Children must all be in the item before the transitions below are read, because
          // ParseTransition checks each target against them.
          item->children.push_back(ParseChild(children[c], Label(path + ".children", c, children[c])));
        }
        const Json& transitions = Array(items[i], "transitions", path);
        for (size_t t = 0; t < transitions.size(); ++t) {
          item->transitions.push_back(
              ParseTransition(transitions[t], Label(path + ".transitions", t, transitions[t]), *item));
        }
      }
      pkg.items_.push_back(std::move(item));
    }
    // Only now does pkg.items_ hold every item, so a child of items[0] may use items[3] as its
    // source.
    for (size_t i = 0; i < pkg.items_.size(); ++i) { CheckReferences(*pkg.items_[i], item_paths[i]); }
  }
};

// Throws PackageError, a type private to this source file, so callers catch it as
// std::runtime_error or one of its bases.
void PackageParser::Parse(UIPackage& pkg, std::string_view text) { Impl{pkg}.Parse(text); }

}  // namespace eng::ui
