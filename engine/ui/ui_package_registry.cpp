// The process-wide registry of UI packages and the URLs that name their items: adding a package
// (its description checked whole first, then its atlases and fonts loaded), finding, removing,
// and creating objects by package and item or by "ui://Package/Item".
#include "engine/ui/ui_package.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/log/log.h"
#include "engine/ui/font_registry.h"
#include "engine/ui/package_item.h"
#include "engine/ui/ui_package_builder.h"
#include "engine/ui/ui_package_parser.h"

namespace eng::ui {

namespace {

// The one error text shared by the loading calls. A function-local static is built on first use,
// so it works even when a package is added during static initialisation.
std::string& LastErrorText() {
  static std::string text;
  return text;
}

// Packages in the order they were added. Each sits behind its own unique_ptr, so the pointers
// handed out stay valid when the vector grows and end only when that package is removed.
std::vector<std::unique_ptr<UIPackage>>& Registry() {
  static std::vector<std::unique_ptr<UIPackage>> packages;
  return packages;
}

std::string Join(const std::string& dir, const std::string& file) {
  return dir.empty() ? file : dir + "/" + file;
}

std::pair<std::string, std::string> SplitURL(const std::string& url) {
  if (url.rfind("ui://", 0) != 0) { return {}; }
  const std::string rest = url.substr(5);
  const size_t slash = rest.find('/');
  if (slash == std::string::npos) { return {}; }
  return {rest.substr(0, slash), rest.substr(slash + 1)};
}

// A name match in any package wins over an id match, the same order RemovePackage uses.
UIPackage* FindPackage(const std::string& name_or_id) {
  if (UIPackage* p = UIPackage::GetByName(name_or_id)) { return p; }
  return UIPackage::GetById(name_or_id);
}

}  // namespace

// fonts_ gains its names as AddPackage registers them, so a package dropped before that point
// unregisters nothing.
UIPackage::~UIPackage() {
  for (const auto& font : fonts_) { FontRegistry::Unregister(font); }
}

std::string UIPackage::item_name(const PackageItem& item) { return item.name; }

// Returns a reference to the shared text, so a later failed load changes it and a completed
// AddPackage empties it. Copy it to keep it. CreateObject failures go only to the log.
const std::string& UIPackage::LastError() { return LastErrorText(); }

// Builds the package privately and puts it in the registry as the last step. A description that
// does not parse gives null and sets LastError; a missing atlas is only logged and the package is
// still added.
UIPackage* UIPackage::AddPackage(std::string_view description, const TextureLoader& load_texture,
                                 std::string_view source) {
  std::unique_ptr<UIPackage> pkg(new UIPackage());
  try {
    PackageParser::Parse(*pkg, description);
  } catch (const std::exception& e) {
    LastErrorText() = "UIPackage " + std::string(source) + ": " + e.what();
    log::Error(LastErrorText());
    return nullptr;
  }
  // The name is known only after parsing. This return comes before any font is registered, so
  // destroying the new duplicate leaves the existing package's fonts alone.
  if (UIPackage* existing = GetByName(pkg->name_)) { return existing; }
  const std::string src(source);
  const size_t slash = src.rfind('/');
  // "ui/main.pkg" gives "ui"; a source with no slash gives an empty directory, and Join then
  // returns font file names unchanged.
  pkg->base_dir_ = slash == std::string::npos ? "" : src.substr(0, slash);
  pkg->file_ = src;
  for (auto& atlas : pkg->atlases_) {
    // Without a loader the atlases keep no texture, and the package is still usable for finding
    // items.
    if (!load_texture) { break; }
    atlas.texture = load_texture(atlas.file);
    if (!atlas.texture) {
      log::Error("UIPackage " + src + ": atlas '" + atlas.id + "' (file '" + atlas.file +
                 "') could not be loaded");
    }
  }
  for (auto& item : pkg->items_) {
    // Sprites name their atlas by id. This has to follow the loading loop, since it hands each
    // sprite whatever texture its atlas holds at that moment.
    const auto attach = [&](Sprite& sprite) {
      for (const auto& atlas : pkg->atlases_) {
        if (atlas.id == sprite.atlas) { sprite.texture = atlas.texture; }
      }
    };
    attach(item->sprite);
    for (auto& frame : item->frames) { attach(frame.sprite); }
  }
  for (const FontFile& font : pkg->font_files_) {
    FontRegistry::RegisterFile(font.name, Join(pkg->base_dir_, font.file), font.face);
    // Recorded so that the destructor can unregister the font.
    pkg->fonts_.push_back(font.name);
  }
  Registry().push_back(std::move(pkg));
  LastErrorText().clear();
  return Registry().back().get();
}

// Reads the description, its atlases and its fonts through one loader, leaving parsing and
// registration to AddPackage. Failing to read the description is fatal; failing to read an atlas
// or font is logged and the rest goes on.
UIPackage* UIPackage::AddPackageFromFile(const std::string& path, const BytesLoader& load_bytes) {
  if (!load_bytes) {
    LastErrorText() = "UIPackage " + path + ": no loader for the description";
    log::Error(LastErrorText());
    return nullptr;
  }
  const auto bytes = load_bytes(path);
  if (!bytes) {
    LastErrorText() = "UIPackage " + path + ": the description could not be read";
    log::Error(LastErrorText());
    return nullptr;
  }
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
  // A view into bytes, not a copy, so bytes must outlive the AddPackage call below.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  UIPackage* pkg = AddPackage(
      text,
      [&](const std::string& file) -> TexturePtr {
        // Files in the description are relative to the directory of the description itself.
        auto data = load_bytes(Join(dir, file));
        if (!data) { return nullptr; }
        auto texture = std::make_shared<Texture>();
        texture->file = file;
        texture->bytes = std::move(*data);
        return texture;
      },
      path);
  if (pkg == nullptr) { return nullptr; }
  // Package fonts come through the same loader, so they work from any storage.
  for (const FontFile& font : pkg->font_files_) {
    auto data = load_bytes(Join(dir, font.file));
    if (!data) {
      log::Error("UIPackage " + path + ": font '" + font.name + "' (file '" + font.file +
                 "') could not be read");
      continue;
    }
    FontRegistry::RegisterMemory(font.name, std::make_shared<const std::vector<uint8_t>>(std::move(*data)),
                                 Join(dir, font.file), font.face);
  }
  // Sizes come from the description, because the loader above stores only the raw bytes. The
  // sprites already point at these textures and so see the sizes too.
  for (auto& atlas : pkg->atlases_) {
    if (atlas.texture) {
      atlas.texture->width = atlas.width;
      atlas.texture->height = atlas.height;
    }
  }
  return pkg;
}

// Parses into a local package that never enters the registry, so asking for the files loads
// nothing. An unreadable description gives nullopt, which differs from an empty list.
std::optional<std::vector<std::string>> UIPackage::DependencyFiles(std::string_view description,
                                                                   std::string_view source) {
  UIPackage probe;
  try {
    PackageParser::Parse(probe, description);
  } catch (const std::exception& e) {
    LastErrorText() = "UIPackage " + std::string(source) + ": " + e.what();
    log::Error(LastErrorText());
    return std::nullopt;
  }
  return probe.files_;
}

// Searches all names before any id. Erasing destroys the package and unregisters its fonts, so a
// UIPackage pointer obtained earlier must not be used afterwards.
bool UIPackage::RemovePackage(const std::string& name_or_id) {
  auto& packages = Registry();
  auto it =
      std::find_if(packages.begin(), packages.end(), [&](const auto& p) { return p->name_ == name_or_id; });
  if (it == packages.end()) {
    it = std::find_if(packages.begin(), packages.end(), [&](const auto& p) { return p->id_ == name_or_id; });
  }
  if (it == packages.end()) { return false; }
  packages.erase(it);
  return true;
}

void UIPackage::RemoveAllPackages() { Registry().clear(); }

UIPackage* UIPackage::GetByName(const std::string& name) {
  for (const auto& p : Registry()) {
    if (p->name_ == name) { return p.get(); }
  }
  return nullptr;
}

UIPackage* UIPackage::GetById(const std::string& id) {
  for (const auto& p : Registry()) {
    if (p->id_ == id) { return p.get(); }
  }
  return nullptr;
}

// A snapshot: the list can be walked while packages are added or removed, but a pointer to a
// removed package dangles.
std::vector<UIPackage*> UIPackage::Packages() {
  std::vector<UIPackage*> out;
  for (const auto& p : Registry()) { out.push_back(p.get()); }
  return out;
}

// [SECTION] items and objects

const PackageItem* UIPackage::GetItem(const std::string& name) const {
  for (const auto& item : items_) {
    if (item->name == name) { return item.get(); }
  }
  return nullptr;
}

const PackageItem* UIPackage::GetItemById(const std::string& id) const {
  for (const auto& item : items_) {
    if (item->id == id) { return item.get(); }
  }
  return nullptr;
}

// An item whose name equals another item's id is the one found.
const PackageItem* UIPackage::FindItem(const std::string& name_or_id) const {
  if (const PackageItem* item = GetItem(name_or_id)) { return item; }
  return GetItemById(name_or_id);
}

UIObjectPtr UIPackage::CreateObject(const std::string& item_name) const {
  const PackageItem* item = FindItem(item_name);
  if (item == nullptr) {
    log::Error("UIPackage '" + name_ + "'" + (file_.empty() ? std::string() : " (" + file_ + ")") +
               ": no item '" + item_name + "'");
    return nullptr;
  }
  return BuildPackageItem(*item);
}

UIObjectPtr UIPackage::CreateObject(const std::string& package, const std::string& item) {
  UIPackage* pkg = FindPackage(package);
  if (pkg == nullptr) {
    log::Error("UIPackage: package '" + package + "' is not loaded (creating '" + item + "')");
    return nullptr;
  }
  return pkg->CreateObject(item);
}

UIObjectPtr UIPackage::CreateObjectFromURL(const std::string& url) {
  const auto [package, item] = SplitURL(url);
  if (package.empty() || item.empty()) {
    log::Error("UIPackage: '" + url + "' is not an item URL (ui://Package/Item)");
    return nullptr;
  }
  return CreateObject(package, item);
}

std::string UIPackage::GetItemURL(const std::string& package, const std::string& item) {
  UIPackage* pkg = FindPackage(package);
  if (pkg == nullptr) { return ""; }
  const PackageItem* found = pkg->FindItem(item);
  return found != nullptr ? pkg->ItemURL(*found) : "";
}

const PackageItem* UIPackage::GetItemByURL(const std::string& url) {
  const auto [package, item] = SplitURL(url);
  if (package.empty()) { return nullptr; }
  UIPackage* pkg = FindPackage(package);
  return pkg != nullptr ? pkg->FindItem(item) : nullptr;
}

// A URL may use names or ids; whichever finds the item, the result is the owner's ItemURL for it.
// A URL that finds nothing comes back unchanged.
std::string UIPackage::NormalizeURL(const std::string& url) {
  const PackageItem* item = GetItemByURL(url);
  if (item == nullptr || item->owner == nullptr) { return url; }
  return item->owner->ItemURL(*item);
}

}  // namespace eng::ui
