// The seam between the resource layer and the UI toolkit's packages. The UI layer registers
// the hooks at start-up; the resource layer adds, removes and reads packages only through them,
// so it builds and tests without the toolkit (tests register fakes).
#pragma once

#include <functional>
#include <memory>
#include <string>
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
// ".png", type). Valid as long as the package is in the toolkit.
using UiPackageFileLoader =
    std::function<UiPackageFile(const std::string& name, const std::string& extension, const std::string& type)>;

struct UiPackageAdded {
  std::shared_ptr<eng::ui::UIPackage> package;  // null when the description was refused
  std::string name;                             // the package's own name
  std::vector<std::string> files;               // the files its items need (atlas images)
  std::string error;                            // why it was refused, naming the file
};

struct UiPackageHooks {
  // Adds the package whose description lives at asset_path + "_wdg.bytes" (asked for through
  // load_file with the extension ".bytes").
  std::function<UiPackageAdded(const std::string& asset_path, UiPackageFileLoader load_file)> addPackage;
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

}  // namespace game
