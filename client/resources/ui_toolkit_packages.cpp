// The package hooks over the engine's UI toolkit: descriptions are JSON text, atlas and font
// files reach the toolkit as the encoded bytes the resource layer loaded.
#include <utility>

#include "client/resources/ui_package_bridge.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_package.h"

namespace game {

namespace {

// Fills the package hooks with lambdas that forward to eng::ui::UIPackage and registers them in
// one call. The main path is addPackage: it fetches the description through the caller's file
// loader, then lets the toolkit ask for each further file through the same loader, with names
// split by Stem and Extension. Refusals come back as null or nullopt, with the reason in *error
// when the caller passed one.
std::string Extension(const std::string& file) {
  const size_t slash = file.rfind('/');
  const size_t dot = file.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "a.b/c.png"
  // gives ".png".
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                 : file.substr(dot);
}

// Stem and Extension together always give back the whole name: "ui/atlas.png" splits into
// "ui/atlas" and ".png".
std::string Stem(const std::string& file) {
  const std::string ext = Extension(file);
  return file.substr(0, file.size() - ext.size());
}

}  // namespace

void RegisterUiToolkitPackages() {
  UiPackageHooks hooks;
  hooks.dependencyFiles = [](std::string_view description, const std::string& source,
                             std::string* error) -> std::optional<std::vector<std::string>> {
    auto files = eng::ui::UIPackage::DependencyFiles(description, source);
    if (!files && error != nullptr) { *error = eng::ui::UIPackage::LastError(); }
    return files;
  };
  hooks.addPackage = [](const std::string& asset_path, const UiPackageFileLoader& load_file,
                        std::string* error) -> eng::ui::UIPackage* {
    const size_t slash = asset_path.rfind('/');
    // The description is asked for by the last path part alone: "UI/Common" asks for "Common" with
    // ".bytes", without the folder or the "_wdg" suffix.
    const std::string name = slash == std::string::npos ? asset_path : asset_path.substr(slash + 1);
    const auto description =
        std::dynamic_pointer_cast<const eng::BytesAsset>(load_file(name, ".bytes", "").object);
    // Null when the loader supplied nothing and also when it supplied an asset of another kind
    // than BytesAsset.
    if (description == nullptr) {
      if (error != nullptr) { *error = asset_path + "_wdg.bytes: the description was not loaded"; }
      return nullptr;
    }
    const std::string text(description->bytes().begin(), description->bytes().end());
    // Holds load_file by reference, so it may be called only while this hook is still running.
    const auto load_texture = [&load_file](const std::string& file) -> eng::ui::TexturePtr {
      const auto bytes =
          std::dynamic_pointer_cast<const eng::BytesAsset>(load_file(Stem(file), Extension(file), "").object);
      if (bytes == nullptr) { return nullptr; }
      auto texture = std::make_shared<eng::ui::Texture>();
      texture->file = file;
      texture->bytes = bytes->bytes();
      return texture;
    };
    eng::ui::UIPackage* package =
        eng::ui::UIPackage::AddPackage(text, load_texture, asset_path + "_wdg.bytes");
    if (package == nullptr && error != nullptr) { *error = eng::ui::UIPackage::LastError(); }
    return package;
  };
  hooks.removePackage = [](const std::string& name) { eng::ui::UIPackage::RemovePackage(name); };
  hooks.itemURL = [](const std::string& resname, const std::string& package) {
    // The hooks take the resource name first and the toolkit takes the package first. Both are
    // strings, so the compiler would not catch a mix-up here or in the two hooks below.
    return eng::ui::UIPackage::GetItemURL(package, resname);
  };
  hooks.createObject = [](const std::string& resname, const std::string& package) {
    return eng::ui::UIPackage::CreateObject(package, resname);
  };
  hooks.createComponent = [](const std::string& resname, const std::string& package) {
    // An object that is not a component gives null.
    return std::dynamic_pointer_cast<eng::ui::UIComponent>(
        eng::ui::UIPackage::CreateObject(package, resname));
  };
  // The object is dereferenced unchecked, so callers must pass a non-null one.
  hooks.disposeObject = [](const std::shared_ptr<eng::ui::UIObject>& object) { object->Dispose(); };
  UiPackageBridge::Set(std::move(hooks));
}

}  // namespace game
