// Points a loader widget (or the "icon" loader of a label, button or component) at a picture
// of the resource folder "Images/": the texture is loaded through the resource manager, and
// once it is cached the loader's URL is set to its name, so TzLoader finds it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace eng::ui {
class UIObject;
class UILoader;
}  // namespace eng::ui

namespace game {

class UiLoaderUtils {
 public:
  // Shows the picture url ("coin" means "coin.png"; "" clears the picture) in gobj, a loader
  // or a component whose child "icon" is a loader; anything else is left alone. When the load
  // ends after another call for the same loader, or after the loader's URL was set otherwise,
  // its result is dropped, so the newest request wins.
  static void SetGLoaderTexture(eng::ui::UIObject* gobj, std::string url);

  // The loader that SetGLoaderTexture would use for gobj, or null.
  static eng::ui::UILoader* FindLoader(eng::ui::UIObject* gobj);

 private:
  static std::unordered_map<const eng::ui::UILoader*, uint64_t>& Pending();
};

}  // namespace game
