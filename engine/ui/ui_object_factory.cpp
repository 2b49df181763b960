// Extension tables. An extension is found under any spelling of the item's URL (package and
// item each by name or id), so binder classes may register either form.
#include "engine/ui/ui_object_factory.h"

#include <map>

#include "engine/log/log.h"
#include "engine/ui/package_item.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_slider.h"

namespace eng::ui {

namespace {

// Picks the class of a new component or loader. Registered creators sit in two function-local
// statics shared by the whole process, a table keyed by URL text and one loader creator, both made
// on first use. NewComponent tries the table and falls back to the item's kind; NewLoader tries
// its creator and falls back to a plain UILoader. A creator affects objects made after it is
// registered, so register before building.
std::map<std::string, UIObjectFactory::ComponentCreator>& Extensions() {
  static std::map<std::string, UIObjectFactory::ComponentCreator> table;
  return table;
}

UIObjectFactory::LoaderCreator& LoaderClass() {
  static UIObjectFactory::LoaderCreator creator;
  return creator;
}

std::shared_ptr<UIComponent> DefaultFor(PackageItemType type) {
  switch (type) {
    case PackageItemType::Button:
      return std::make_shared<UIButton>();
    case PackageItemType::Label:
      return std::make_shared<UILabel>();
    case PackageItemType::ProgressBar:
      return std::make_shared<UIProgressBar>();
    case PackageItemType::Slider:
      return std::make_shared<UISlider>();
    default:
      return std::make_shared<UIComponent>();
  }
}

}  // namespace

void UIObjectFactory::SetPackageItemExtension(const std::string& url, ComponentCreator creator) {
  if (url.rfind("ui://", 0) != 0) {
    log::Error("UIObjectFactory.SetPackageItemExtension: '" + url +
               "' is not an item URL (ui://Package/Item)");
    return;
  }
  // An empty creator unregisters this exact spelling; an entry made under the item's id form
  // stays.
  if (!creator) {
    Extensions().erase(url);
    return;
  }
  Extensions()[url] = std::move(creator);
}

void UIObjectFactory::SetLoaderExtension(LoaderCreator creator) { LoaderClass() = std::move(creator); }

std::shared_ptr<UIComponent> UIObjectFactory::NewComponent(const PackageItem& item) {
  if (item.owner != nullptr && !Extensions().empty()) {
    const std::string packages[2] = {item.owner->name(), item.owner->id()};
    const std::string names[2] = {item.name, item.id};
    for (const auto& p : packages) {
      for (const auto& n : names) {
        auto it = Extensions().find("ui://" + p + "/" + n);
        if (it == Extensions().end()) { continue; }
        if (auto made = it->second()) { return made; }
        log::Error("UIObjectFactory: the extension for '" + it->first +
                   "' made nothing; using the item's kind");
      }
    }
  }
  return DefaultFor(item.type);
}

std::shared_ptr<UILoader> UIObjectFactory::NewLoader() {
  if (LoaderClass()) {
    if (auto made = LoaderClass()()) { return made; }
  }
  return std::make_shared<UILoader>();
}

void UIObjectFactory::Clear() {
  Extensions().clear();
  LoaderClass() = nullptr;
}

}  // namespace eng::ui
