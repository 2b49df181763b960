// What a load message hands back: an asset of the asset layer (prefab template, texture, bytes)
// or a UI toolkit package. Assets are shared: the cached message keeps one until ClearRes, and
// a copy keeps it as long as the copy lives. A UI package belongs to the toolkit's registry and
// stays valid until it is removed (ClearRes of its UI kind).
#pragma once

#include <memory>
#include <type_traits>

#include "engine/assets/asset.h"
#include "engine/core/handle.h"

namespace eng::ui {
class UIPackage;
}

namespace game {

// A scene object kept across frames (instances made from templates, pooled objects).
using SceneObject = eng::Handle<eng::GameObject>;

class ResObject {
 public:
  ResObject() = default;
  explicit ResObject(std::shared_ptr<eng::Asset> asset) : asset_(std::move(asset)) {}
  explicit ResObject(eng::ui::UIPackage* package) : ui_package_(package) {}

  bool IsEmpty() const { return asset_ == nullptr && ui_package_ == nullptr; }
  explicit operator bool() const { return !IsEmpty(); }

  const std::shared_ptr<eng::Asset>& asset() const { return asset_; }
  eng::ui::UIPackage* uiPackage() const { return ui_package_; }

  // The object as T, or null when it is something else (eng::PrefabAsset, eng::TextureAsset,
  // eng::BytesAsset, eng::TextAsset, eng::Asset, eng::ui::UIPackage; a package comes back
  // without ownership, see above).
  template <class T>
  std::shared_ptr<T> As() const {
    if constexpr (std::is_same_v<T, eng::ui::UIPackage>) {
      return std::shared_ptr<T>(std::shared_ptr<T>(), ui_package_);
    } else if constexpr (std::is_same_v<T, eng::Asset>) {
      return asset_;
    } else {
      return std::dynamic_pointer_cast<T>(asset_);
    }
  }

 private:
  std::shared_ptr<eng::Asset> asset_;
  eng::ui::UIPackage* ui_package_ = nullptr;
};

}  // namespace game
