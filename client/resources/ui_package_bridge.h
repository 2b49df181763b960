// The seam between the resource layer and the UI toolkit's packages. The resource layer asks
// for, adds, removes and reads packages only through these hooks; RegisterUiToolkitPackages()
// fills them with the engine's UI toolkit, and tests may register fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset.h"

namespace eng::ui {
class UIPackage;
class UIObject;
class UIComponent;
}  // namespace eng::ui

namespace game {

// What the toolkit may do with a file object it was given.
enum class UiDestroyMethod { Destroy, Unload, None };

// The answer to the toolkit's request for one file of a package.
struct UiPackageFile {
  std::shared_ptr<const eng::Asset> object;  // null: not supplied
  UiDestroyMethod destroyMethod = UiDestroyMethod::None;
};

// Called by the toolkit for each file of a package: (name, extension such as ".bytes" or
// ".png", type).
using UiPackageFileLoader = std::function<UiPackageFile(const std::string& name, const std::string& extension,
                                                        const std::string& type)>;

struct UiPackageHooks {
  // The files a description needs besides itself (atlas images, fonts), relative to its folder;
  // nullopt with *error naming the source when the description is bad.
  std::function<std::optional<std::vector<std::string>>(std::string_view description,
                                                        const std::string& source, std::string* error)>
      dependencyFiles;
  // Adds the package whose description is at asset_path + "_wdg.bytes"; the toolkit takes the
  // description (extension ".bytes") and every other file through load_file while it adds.
  // The package belongs to the toolkit until removed; null with *error when refused.
  std::function<eng::ui::UIPackage*(const std::string& asset_path, const UiPackageFileLoader& load_file,
                                    std::string* error)>
      addPackage;
  std::function<void(const std::string& name)> removePackage;
  std::function<std::string(const std::string& resname, const std::string& package)> itemURL;
  std::function<std::shared_ptr<eng::ui::UIObject>(const std::string& resname, const std::string& package)>
      createObject;
  std::function<std::shared_ptr<eng::ui::UIComponent>(const std::string& resname, const std::string& package)>
      createComponent;
  std::function<void(const std::shared_ptr<eng::ui::UIObject>& object)> disposeObject;
};

class UiPackageBridge {
 public:
  // Replaces the hooks (empty hooks: no toolkit).
  static void Set(UiPackageHooks hooks);
  static void Clear() { Set({}); }
  static const UiPackageHooks& Get();
};

// Registers the engine's UI toolkit (eng::ui::UIPackage) as the package hooks.
void RegisterUiToolkitPackages();

}  // namespace game
