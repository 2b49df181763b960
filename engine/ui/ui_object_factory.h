// Which class is made for a package item: by default the item's kind (component, button,
// label, progress bar, slider); a registered extension makes a game class instead (the
// generated binder classes), also for nested parts. Every loader is made by the registered
// loader class, so the game can supply external textures.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace eng::ui {

class UIComponent;
class UILoader;
struct PackageItem;

class UIObjectFactory {
 public:
  using ComponentCreator = std::function<std::shared_ptr<UIComponent>()>;
  using LoaderCreator = std::function<std::shared_ptr<UILoader>()>;

  // url: "ui://Package/Item" (names or ids). The class should derive from the item's kind
  // (a button item's class from UIButton) to keep that kind's behaviour.
  static void SetPackageItemExtension(const std::string& url, ComponentCreator creator);
  template <class T>
  static void SetPackageItemExtension(const std::string& url) {
    SetPackageItemExtension(url, [] { return std::make_shared<T>(); });
  }
  static void SetLoaderExtension(LoaderCreator creator);
  template <class T>
  static void SetLoaderExtension() {
    SetLoaderExtension([] { return std::make_shared<T>(); });
  }

  // A new, empty object of the item's class (extension or kind).
  static std::shared_ptr<UIComponent> NewComponent(const PackageItem& item);
  static std::shared_ptr<UILoader> NewLoader();
  // Forgets every extension and the loader class.
  static void Clear();
};

}  // namespace eng::ui
