// The game's loader widget: every loader the UI toolkit makes is one once RegisterTzLoader has
// run (start-up's Init does it). External URLs come from two sources: "http..." pictures from
// the web (through WebTextureCache, so a picture is fetched once), and anything else as a
// texture the resource manager already holds under kind Texture (a cache look-up, no load).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/task/routine.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_loader.h"

namespace eng {
class TextureAsset;
}

namespace game {

// A UI texture over an engine texture: it keeps the decoded image alive while the UI shows it.
struct TzTexture : eng::ui::Texture {
  std::shared_ptr<eng::TextureAsset> asset;
};
// Null for a null asset.
eng::ui::TexturePtr MakeTzTexture(std::shared_ptr<eng::TextureAsset> asset);

class TzLoader : public eng::ui::UILoader {
 protected:
  void LoadExternal() override;
  // The textures belong to the resource manager or the web cache: nothing to give back here.
  void FreeExternal(const eng::ui::TexturePtr& texture) override;

 private:
  // Waits for the web picture of url and reports it to the loader, if the loader still
  // exists and still shows the URL of serial (a later URL drops the result).
  static eng::Routine LoadhttpImg(std::weak_ptr<eng::ui::UIObject> loader, std::string url, uint64_t serial);
};

// Makes TzLoader the class of every loader widget the toolkit creates.
void RegisterTzLoader();

}  // namespace game
