// Build-time generator of the UI binder classes: for each package description
// (<Package>_wdg.bytes) it writes one UI_<Item> class per item that the binder list names, with
// one typed field per listed part, and a <Package>Binder whose BindAll registers them. Every
// listed part is checked against the description (present, of the listed kind), so a layout
// that drops or changes a part the game uses fails the build naming the file, item and part.
// Each class also lists its parts (Info()) and each package its classes (<Package>Binder::
// Classes()), so checks walk the generated lists instead of restating the binder list.
//
//   ui_binder_gen --out DIR --binders binders.txt Package_wdg.bytes...
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/json_nesting.h"
#include "tools/gen_common/gen_text.h"
#include "tools/gen_common/write_if_changed.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using gen::IsIdentifier;
using gen::Split;

struct GenError {
  std::string text;
};

struct Part {
  std::string kind;  // as listed
  std::string name;
  std::string field_type;  // filled from the description
};

struct Binder {
  std::string package;
  std::string item;
  std::string where;  // binder list line, for errors
  std::vector<Part> parts;
  std::string base;  // toolkit class of the item's type
};

struct ChildInfo {
  std::string kind;  // graph, image, movieclip, text, loader, group, list, component
  std::string src;   // item name or ui:// URL
};

struct ItemInfo {
  std::string type;  // component, button, label, progressBar, slider, image, movieclip
  std::map<std::string, ChildInfo> children;  // first child of each name wins, as in lookups
  std::set<std::string> controllers;
  std::set<std::string> transitions;
};

struct Package {
  std::string name;
  std::string file;   // for errors
  std::string snake;  // "common"
  std::map<std::string, ItemInfo> items;
  std::map<std::string, std::string> item_by_id;  // id -> name
  std::vector<Binder*> binders;                   // in list order
};

// Binder list lines may end in a carriage return.
std::string Trim(const std::string& s) { return gen::Trim(s, " \t\r"); }

// Members every binder class has, which a part may not shadow.
bool IsReservedField(const std::string& s) {
  static const std::set<std::string> kNames = {"URL",     "CreateInstance", "OnConstruct", "Info",
                                               "this",    "class",          "delete",      "new",
                                               "default", "operator",       "template",    "typename"};
  return kNames.count(s) > 0;
}

// "BattleHud" -> "battle_hud"; the build script derives the same file names.
std::string SnakeCase(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const auto prev = i > 0 ? static_cast<unsigned char>(s[i - 1]) : 0;
    if (std::isupper(c) && (std::islower(prev) || std::isdigit(prev))) { out += '_'; }
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') { out += '\\'; }
    out += c;
  }
  return out + "\"";
}

// The toolkit class made for an item of this type; "" when the type has no component.
std::string ItemClass(const std::string& type) {
  static const std::map<std::string, std::string> kClasses = {{"component", "UIComponent"},
                                                              {"button", "UIButton"},
                                                              {"label", "UILabel"},
                                                              {"progressBar", "UIProgressBar"},
                                                              {"slider", "UISlider"}};
  const auto it = kClasses.find(type);
  return it == kClasses.end() ? "" : it->second;
}

// The field class of a listed kind that is a plain child kind (not made from an item).
std::string ChildClass(const std::string& kind) {
  static const std::map<std::string, std::string> kClasses = {
      {"graph", "UIGraph"},    {"image", "UIImage"},   {"movieclip", "UIMovieClip"},
      {"text", "UITextField"}, {"loader", "UILoader"}, {"group", "UIGroup"},
      {"list", "UIList"}};
  const auto it = kClasses.find(kind);
  return it == kClasses.end() ? "" : it->second;
}

const std::string& StrField(const json& v, const char* key, const std::string& where) {
  static const std::string kEmpty;
  const auto it = v.find(key);
  if (it == v.end()) { return kEmpty; }
  if (!it->is_string()) { throw GenError{where + "." + key + ": expected a text"}; }
  return it->get_ref<const std::string&>();
}

const json& ArrField(const json& v, const char* key, const std::string& where) {
  static const json kEmpty = json::array();
  const auto it = v.find(key);
  if (it == v.end()) { return kEmpty; }
  if (!it->is_array()) { throw GenError{where + "." + key + ": expected a list"}; }
  return *it;
}

Package ReadPackage(const fs::path& path) {
  Package pkg;
  pkg.file = path.string();
  const std::string stem = path.filename().string();
  const std::string suffix = "_wdg.bytes";
  if (stem.size() <= suffix.size() || stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) != 0) {
    throw GenError{pkg.file + ": a package description is named <Package>_wdg.bytes"};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) { throw GenError{pkg.file + ": cannot open"}; }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (auto deep = eng::JsonNestingProblem(text)) { throw GenError{pkg.file + ": " + *deep}; }
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) { throw GenError{pkg.file + ": not JSON: " + e.what()}; }
  if (!root.is_object()) { throw GenError{pkg.file + ": expected an object"}; }
  pkg.name = StrField(root, "name", pkg.file);
  if (pkg.name != stem.substr(0, stem.size() - suffix.size())) {
    throw GenError{pkg.file + ": name '" + pkg.name + "' does not match the file name"};
  }
  if (!IsIdentifier(pkg.name)) { throw GenError{pkg.file + ": name '" + pkg.name + "' gives no class name"}; }
  pkg.snake = SnakeCase(pkg.name);
  const json& items = ArrField(root, "items", pkg.file);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string where = pkg.file + ": items[" + std::to_string(i) + "]";
    if (!items[i].is_object()) { throw GenError{where + ": expected an object"}; }
    const std::string name = StrField(items[i], "name", where);
    ItemInfo info;
    info.type = StrField(items[i], "type", where);
    const std::string iwhere = where + " '" + name + "'";
    const json& children = ArrField(items[i], "children", iwhere);
    for (std::size_t c = 0; c < children.size(); ++c) {
      const std::string cwhere = iwhere + ".children[" + std::to_string(c) + "]";
      if (!children[c].is_object()) { throw GenError{cwhere + ": expected an object"}; }
      ChildInfo child;
      child.src = StrField(children[c], "src", cwhere);
      child.kind = StrField(children[c], "kind", cwhere);
      if (child.kind.empty() && !child.src.empty()) { child.kind = "component"; }
      info.children.emplace(StrField(children[c], "name", cwhere), child);
    }
    for (const auto& c : ArrField(items[i], "controllers", iwhere)) {
      if (c.is_object()) { info.controllers.insert(StrField(c, "name", iwhere + ".controllers")); }
    }
    for (const auto& t : ArrField(items[i], "transitions", iwhere)) {
      if (t.is_object()) { info.transitions.insert(StrField(t, "name", iwhere + ".transitions")); }
    }
    const std::string id = StrField(items[i], "id", iwhere);
    pkg.item_by_id[id.empty() ? name : id] = name;
    if (!pkg.items.emplace(name, std::move(info)).second) { throw GenError{iwhere + ": item named twice"}; }
  }
  return pkg;
}

std::vector<Binder> ReadBinders(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) { throw GenError{path.string() + ": cannot open"}; }
  std::vector<Binder> out;
  std::string line;
  std::string pending;
  int line_no = 0;
  int start_line = 0;
  std::set<std::string> seen;
  const auto finish = [&](const std::string& text, int at_line) {
    const std::string where = path.string() + ":" + std::to_string(at_line);
    const auto colon = text.find(':');
    const auto slash = text.find('/');
    if (colon == std::string::npos || slash == std::string::npos || slash > colon) {
      throw GenError{where + ": expected 'Package/Item: kind part, ...'"};
    }
    Binder b;
    b.package = Trim(text.substr(0, slash));
    b.item = Trim(text.substr(slash + 1, colon - slash - 1));
    b.where = where;
    if (!IsIdentifier(b.package) || !IsIdentifier(b.item)) {
      throw GenError{where + ": bad package or item name"};
    }
    if (!seen.insert(b.package + "/" + b.item).second) {
      throw GenError{where + ": " + b.package + "/" + b.item + " listed twice"};
    }
    std::set<std::string> names;
    for (const auto& entry : Split(text.substr(colon + 1), ',')) {
      const std::string e = Trim(entry);
      if (e.empty()) { continue; }
      const auto space = e.find_first_of(" \t");
      if (space == std::string::npos) {
        throw GenError{where + ": '" + e + "' needs a kind and a part name"};
      }
      Part p{Trim(e.substr(0, space)), Trim(e.substr(space + 1)), ""};
      if (!IsIdentifier(p.name) || IsReservedField(p.name)) {
        throw GenError{where + ": '" + p.name + "' is not usable as a field name"};
      }
      if (!names.insert(p.name).second) { throw GenError{where + ": part '" + p.name + "' listed twice"}; }
      b.parts.push_back(p);
    }
    out.push_back(std::move(b));
  };
  while (std::getline(in, line)) {
    ++line_no;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') { continue; }
    if (pending.empty()) { start_line = line_no; }
    pending += " " + t;
    if (t.back() == ',') { continue; }
    finish(pending, start_line);
    pending.clear();
  }
  if (!pending.empty()) { finish(pending, start_line); }
  return out;
}

// Resolves a child's src to (package, item) among the given packages; false when it names none.
bool ResolveSrc(const std::map<std::string, Package>& pkgs, const Package& own, const std::string& src,
                std::string* pkg_name, std::string* item_name) {
  const Package* pkg = &own;
  std::string item = src;
  if (src.rfind("ui://", 0) == 0) {
    const std::string rest = src.substr(5);
    const auto slash = rest.find('/');
    if (slash == std::string::npos) { return false; }
    const std::string p = rest.substr(0, slash);
    item = rest.substr(slash + 1);
    pkg = nullptr;
    for (const auto& [name, candidate] : pkgs) {
      if (name == p) { pkg = &candidate; }
    }
    if (pkg == nullptr) { return false; }
  }
  if (pkg->items.count(item) == 0) {
    const auto id = pkg->item_by_id.find(item);
    if (id == pkg->item_by_id.end()) { return false; }
    item = id->second;
  }
  *pkg_name = pkg->name;
  *item_name = item;
  return true;
}

void Check(std::map<std::string, Package>& pkgs, std::vector<Binder>& binders) {
  std::set<std::string> bound;
  for (const auto& b : binders) { bound.insert(b.package + "/" + b.item); }
  for (auto& b : binders) {
    const auto pit = pkgs.find(b.package);
    if (pit == pkgs.end()) {
      throw GenError{b.where + ": package '" + b.package + "' is not among the descriptions given"};
    }
    Package& pkg = pit->second;
    const auto iit = pkg.items.find(b.item);
    if (iit == pkg.items.end()) {
      throw GenError{pkg.file + ": no item '" + b.item + "' (listed at " + b.where + ")"};
    }
    const ItemInfo& item = iit->second;
    b.base = ItemClass(item.type);
    if (b.base.empty()) {
      throw GenError{pkg.file + ": item '" + b.item + "' is a " + item.type + ", not a component kind"};
    }
    for (auto& p : b.parts) {
      const std::string at = pkg.file + ": item '" + b.item + "' part '" + p.name + "' (" + p.kind +
                             ", listed at " + b.where + ")";
      if (p.kind == "controller" || p.kind == "transition") {
        const auto& names = p.kind == "controller" ? item.controllers : item.transitions;
        if (names.count(p.name) == 0) { throw GenError{at + ": no such " + p.kind}; }
        p.field_type = p.kind == "controller" ? "eng::ui::Controller" : "eng::ui::Transition";
        continue;
      }
      const auto cit = item.children.find(p.name);
      if (cit == item.children.end()) { throw GenError{at + ": no such child"}; }
      const ChildInfo& child = cit->second;
      if (!ChildClass(p.kind).empty()) {
        if (child.kind != p.kind) { throw GenError{at + ": the child is a " + child.kind}; }
        p.field_type = "eng::ui::" + ChildClass(p.kind);
        continue;
      }
      if (ItemClass(p.kind).empty()) { throw GenError{at + ": unknown kind"}; }
      std::string src_pkg;
      std::string src_item;
      if (child.kind != "component" || !ResolveSrc(pkgs, pkg, child.src, &src_pkg, &src_item)) {
        throw GenError{at + ": the child is not made from an item of the given packages"};
      }
      const std::string& src_type = pkgs.at(src_pkg).items.at(src_item).type;
      if (ItemClass(src_type).empty() || (p.kind != "component" && src_type != p.kind)) {
        throw GenError{at + ": the child is made from '" + src_item + "', a " + src_type};
      }
      // A part made from a bound item of the same package gets its binder class (in this namespace).
      if (src_pkg == b.package && bound.count(src_pkg + "/" + src_item) > 0) {
        p.field_type = "UI_" + src_item;
      } else {
        p.field_type = "eng::ui::" + ItemClass(p.kind);
      }
    }
    pkg.binders.push_back(&b);
  }
}

std::string GenHeader(const Package& pkg) {
  std::ostringstream o;
  o << "// Generated by ui_binder_gen from " << pkg.name << "_wdg.bytes and the binder list; do not edit.\n"
    << "// The binder classes of package \"" << pkg.name
    << "\": each finds its named parts when the package\n"
    << "// builds it (parts are owned by the component; fields are null when a part is missing, logged).\n"
    << "#pragma once\n\n#include <memory>\n#include <vector>\n\n";
  for (const char* h : {"controller", "transition", "ui_button", "ui_component", "ui_graph", "ui_group",
                        "ui_image", "ui_label", "ui_list", "ui_loader", "ui_movie_clip", "ui_progress_bar",
                        "ui_slider", "ui_text_field"}) {
    o << "#include \"engine/ui/" << h << ".h\"\n";
  }
  o << "#include \"ui_binders/ui_binder_class.h\"\n";
  o << "\nnamespace game {\n\n";
  for (const Binder* b : pkg.binders) { o << "class UI_" << b->item << ";\n"; }
  if (!pkg.binders.empty()) { o << "\n"; }
  for (const Binder* b : pkg.binders) {
    const std::string cls = "UI_" + b->item;
    o << "class " << cls << " : public eng::ui::" << b->base << " {\n public:\n"
      << "  static constexpr const char* URL = " << Quote("ui://" + pkg.name + "/" + b->item) << ";\n\n";
    for (const auto& p : b->parts) { o << "  " << p.field_type << "* " << p.name << " = nullptr;\n"; }
    o << "\n  // A new " << b->item << " of package \"" << pkg.name
      << "\"; null (logged) when the package is not loaded\n"
      << "  // or the item is not made as this class (" << pkg.name << "Binder::BindAll() not called).\n"
      << "  static std::shared_ptr<" << cls << "> CreateInstance();\n"
      << "  // The URL and the listed parts, with a reader of an object's part fields.\n"
      << "  static const BinderClass& Info();\n"
      << "  void OnConstruct() override;\n};\n\n";
  }
  o << "class " << pkg.name << "Binder {\n public:\n"
    << "  // Registers every class above as the class made for its item, also for nested parts.\n"
    << "  static void BindAll();\n"
    << "  // Every class above, in the binder list's order.\n"
    << "  static const std::vector<const BinderClass*>& Classes();\n};\n\n}  // namespace game\n";
  return o.str();
}

// The shared declarations every package header includes.
std::string GenClassHeader() {
  return "// Generated by ui_binder_gen; do not edit.\n"
         "// What every binder class tells about itself: its item URL and its parts in the binder list's\n"
         "// order, so checks walk the parts instead of restating them.\n"
         "#pragma once\n\n#include <memory>\n#include <vector>\n\n#include \"engine/ui/ui_component.h\"\n\n"
         "namespace game {\n\n"
         "struct BinderClass;\n\n"
         "struct BinderPart {\n"
         "  const char* name;\n"
         "  const char* kind;  // as the binder list gives it: \"progressBar\", \"controller\", ...\n"
         "  const char* type;  // the field's type: \"eng::ui::UIProgressBar\", \"UI_ComCard\"\n"
         "  const BinderClass& (*binder)();  // the part's own binder class; null when it has none\n"
         "};\n\n"
         "struct BinderField {\n"
         "  const void* pointer;                    // the field; null when the part was missing\n"
         "  const eng::ui::UIComponent* component;  // the same field when the part is a component\n"
         "};\n\n"
         "struct BinderClass {\n"
         "  const char* url;\n"
         "  std::vector<BinderPart> parts;\n"
         "  std::shared_ptr<eng::ui::UIComponent> (*create)();  // the class's CreateInstance\n"
         "  // The part fields of an object made as this class, in parts' order; empty for another object.\n"
         "  std::vector<BinderField> (*fields)(const eng::ui::UIComponent& object);\n"
         "};\n\n"
         "}  // namespace game\n";
}

// UI_<Item>::Info(): the part list and the field reader of one class.
void GenInfo(std::ostringstream& o, const Binder& b) {
  const std::string cls = "UI_" + b.item;
  o << "\nconst BinderClass& " << cls << "::Info() {\n"
    << "  static const BinderClass info{\n      URL,\n      {";
  for (std::size_t i = 0; i < b.parts.size(); ++i) {
    const Part& p = b.parts[i];
    const bool bound = p.field_type.rfind("UI_", 0) == 0;
    o << (i == 0 ? "" : ",\n       ") << "{" << Quote(p.name) << ", " << Quote(p.kind) << ", "
      << Quote(p.field_type) << ", " << (bound ? "&" + p.field_type + "::Info" : std::string("nullptr"))
      << "}";
  }
  o << "},\n"
    << "      []() -> std::shared_ptr<eng::ui::UIComponent> { return CreateInstance(); },\n"
    << "      [](const eng::ui::UIComponent& object) {\n"
    << "        std::vector<BinderField> fields;\n"
    << "        const auto* typed = dynamic_cast<const " << cls << "*>(&object);\n"
    << "        if (typed == nullptr) return fields;\n";
  for (const Part& p : b.parts) {
    const bool component = !ItemClass(p.kind).empty();
    o << "        fields.push_back({typed->" << p.name << ", "
      << (component ? "typed->" + p.name : std::string("nullptr")) << "});\n";
  }
  o << "        return fields;\n      }};\n  return info;\n}\n";
}

std::string GenSource(const Package& pkg) {
  std::ostringstream o;
  o << "// Generated by ui_binder_gen from " << pkg.name << "_wdg.bytes and the binder list; do not edit.\n"
    << "#include \"ui_binders/" << pkg.snake << "_binder.h\"\n\n#include <string>\n\n"
    << "#include \"engine/log/log.h\"\n#include \"engine/ui/ui_object_factory.h\"\n#include "
       "\"engine/ui/ui_package.h\"\n\n"
    << "namespace game {\n\nnamespace {\n\n"
    << "void ReportMissing(const char* cls, const char* url, const char* kind, const char* part) {\n"
    << "  eng::log::Error(std::string(cls) + \" \" + url + \": no \" + kind + \" part '\" + part + "
       "\"'\");\n}\n\n"
    << "}  // namespace\n";
  for (const Binder* b : pkg.binders) {
    const std::string cls = "UI_" + b->item;
    o << "\nstd::shared_ptr<" << cls << "> " << cls << "::CreateInstance() {\n"
      << "  auto object = eng::ui::UIPackage::CreateObject(" << Quote(pkg.name) << ", " << Quote(b->item)
      << ");\n"
      << "  if (object == nullptr) return nullptr;\n"
      << "  auto typed = std::dynamic_pointer_cast<" << cls << ">(object);\n"
      << "  if (typed == nullptr) {\n"
      << "    eng::log::Error(std::string(\"" << cls << "::CreateInstance: \") + URL + \" is not made as "
      << cls << " (call " << pkg.name << "Binder::BindAll() first)\");\n"
      << "  }\n  return typed;\n}\n\n"
      << "void " << cls << "::OnConstruct() {\n  eng::ui::" << b->base << "::OnConstruct();\n";
    for (const auto& p : b->parts) {
      if (p.kind == "controller") {
        o << "  " << p.name << " = GetController(" << Quote(p.name) << ");\n";
      } else if (p.kind == "transition") {
        o << "  " << p.name << " = GetTransition(" << Quote(p.name) << ");\n";
      } else {
        o << "  " << p.name << " = GetChild<" << p.field_type << ">(" << Quote(p.name) << ");\n";
      }
      o << "  if (" << p.name << " == nullptr) ReportMissing(" << Quote(cls) << ", URL, " << Quote(p.kind)
        << ", " << Quote(p.name) << ");\n";
    }
    o << "}\n";
    GenInfo(o, *b);
  }
  o << "\nvoid " << pkg.name << "Binder::BindAll() {\n";
  for (const Binder* b : pkg.binders) {
    o << "  eng::ui::UIObjectFactory::SetPackageItemExtension<UI_" << b->item << ">(UI_" << b->item
      << "::URL);\n";
  }
  o << "}\n\nconst std::vector<const BinderClass*>& " << pkg.name << "Binder::Classes() {\n"
    << "  static const std::vector<const BinderClass*> classes{";
  for (std::size_t i = 0; i < pkg.binders.size(); ++i) {
    o << (i == 0 ? "\n      " : ",\n      ") << "&UI_" << pkg.binders[i]->item << "::Info()";
  }
  o << "};\n  return classes;\n}\n\n}  // namespace game\n";
  return o.str();
}

void WriteIfChanged(const fs::path& path, const std::string& text) {
  if (!gen::WriteIfChanged(path, text)) { throw GenError{path.string() + ": cannot write"}; }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out_dir;
  fs::path binders_file;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (arg == "--binders" && i + 1 < argc) {
      binders_file = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "ui_binder_gen: unknown option " << arg << "\n";
      return 2;
    } else {
      inputs.emplace_back(arg);
    }
  }
  if (out_dir.empty() || binders_file.empty() || inputs.empty()) {
    std::cerr << "usage: ui_binder_gen --out DIR --binders binders.txt Package_wdg.bytes...\n";
    return 2;
  }
  try {
    std::map<std::string, Package> pkgs;
    for (const auto& p : inputs) {
      Package pkg = ReadPackage(p);
      const std::string name = pkg.name;
      if (!pkgs.emplace(name, std::move(pkg)).second) {
        throw GenError{p.string() + ": package '" + name + "' given twice"};
      }
    }
    std::vector<Binder> binders = ReadBinders(binders_file);
    Check(pkgs, binders);
    fs::create_directories(out_dir);
    WriteIfChanged(out_dir / "ui_binder_class.h", GenClassHeader());
    for (const auto& [name, pkg] : pkgs) {
      WriteIfChanged(out_dir / (pkg.snake + "_binder.h"), GenHeader(pkg));
      WriteIfChanged(out_dir / (pkg.snake + "_binder.cpp"), GenSource(pkg));
    }
    std::ofstream(out_dir / "ui_binders.stamp", std::ios::trunc) << binders.size() << "\n";
  } catch (const GenError& e) {
    std::cerr << "ui_binder_gen: " << e.text << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ui_binder_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
