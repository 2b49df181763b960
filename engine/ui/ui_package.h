// UI packages: a JSON description (items, atlases, fonts; see docs/ui-toolkit.md) loaded into
// a process-wide registry, and the objects built from its items. URLs name items as
// "ui://Package/Item", where either part may be a name or an id. A bad description is
// refused as a whole with an error naming the source and the field; nothing is registered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/texture.h"
#include "engine/ui/ui_object.h"

namespace eng::ui {

struct PackageItem;

struct AtlasInfo {
  std::string id;
  std::string file;  // relative to the description's folder
  int width = 0;
  int height = 0;
  TexturePtr texture;  // null when not loaded
};

class UIPackage {
 public:
  // Turns an atlas file name into a texture; null when it cannot (logged, sprites stay empty).
  using TextureLoader = std::function<TexturePtr(const std::string& file)>;
  // Reads a file's bytes by path; nullopt when it cannot.
  using BytesLoader = std::function<std::optional<std::vector<uint8_t>>(const std::string& path)>;

  ~UIPackage();

  // [SECTION] registry
  // Parses and registers a package. source names it in errors. A package whose name is already
  // registered is not loaded again: the registered one is returned. Null on error (logged,
  // and kept in LastError()).
  static UIPackage* AddPackage(std::string_view description, const TextureLoader& load_texture = {},
                               std::string_view source = "<memory>");
  // Reads the description at path and its atlases and fonts (relative to its folder) with
  // load_bytes; atlas textures carry the encoded bytes for the renderer.
  static UIPackage* AddPackageFromFile(const std::string& path, const BytesLoader& load_bytes);
  // The files a description needs besides itself (atlases, fonts), relative to its folder;
  // nullopt (and LastError) when the description is bad.
  static std::optional<std::vector<std::string>> DependencyFiles(std::string_view description,
                                                                 std::string_view source = "<memory>");
  static const std::string& LastError();
  // By name or id; false when there is no such package. Objects already made stay valid.
  static bool RemovePackage(const std::string& name_or_id);
  static void RemoveAllPackages();
  static UIPackage* GetByName(const std::string& name);
  static UIPackage* GetById(const std::string& id);
  static std::vector<UIPackage*> Packages();

  // [SECTION] objects and URLs
  // A new object of an item (null, logged, when package or item is unknown).
  static UIObjectPtr CreateObject(const std::string& package, const std::string& item);
  static UIObjectPtr CreateObjectFromURL(const std::string& url);
  // "ui://Package/Item" with names; "" when unknown.
  static std::string GetItemURL(const std::string& package, const std::string& item);
  static const PackageItem* GetItemByURL(const std::string& url);
  // The canonical (name) form of a URL of a loaded item; other text comes back unchanged.
  static std::string NormalizeURL(const std::string& url);

  // [SECTION] this package
  const std::string& name() const { return name_; }
  const std::string& id() const { return id_; }
  // The description file it was added from ("Wdg/Battle_wdg.bytes"); errors name it.
  const std::string& file() const { return file_; }
  const std::vector<std::shared_ptr<PackageItem>>& items() const { return items_; }
  const std::vector<AtlasInfo>& atlases() const { return atlases_; }
  const std::vector<std::string>& dependencyFiles() const { return files_; }
  const PackageItem* GetItem(const std::string& name) const;
  const PackageItem* GetItemById(const std::string& id) const;
  // Name first, then id.
  const PackageItem* FindItem(const std::string& name_or_id) const;
  std::string ItemURL(const PackageItem& item) const { return "ui://" + name_ + "/" + item_name(item); }
  UIObjectPtr CreateObject(const std::string& item) const;

 private:
  UIPackage() = default;
  static std::string item_name(const PackageItem& item);
  friend struct PackageParser;

  // A font the description lists; the registry registers it when the package is added.
  struct FontFile {
    std::string name;
    std::string file;  // relative to the description's folder
    int face = 0;
  };

  std::string name_;
  std::string id_;
  std::string base_dir_;
  std::string file_;
  std::vector<std::shared_ptr<PackageItem>> items_;
  std::vector<AtlasInfo> atlases_;
  std::vector<std::string> files_;
  std::vector<FontFile> font_files_;
  std::vector<std::string> fonts_;  // font names this package registered
};

}  // namespace eng::ui
