// A loader: shows whatever its URL names — a package item ("ui://Package/Item": an image's
// sprite, or a component made from the item) or an external picture. External URLs go through
// the overridable LoadExternal step, which must end in OnExternalLoadSuccess(texture) or
// OnExternalLoadFailed() (now or later); the game registers its own loader class for every
// loader with UIObjectFactory::SetLoaderExtension.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/texture.h"
#include "engine/ui/ui_object.h"

namespace eng::ui {

class UILoader : public UIObject {
 public:
  const std::string& url() const { return url_; }
  // Clears the old content, then loads the new URL ("" shows nothing).
  void SetUrl(std::string url);

  // What is shown: a package sprite, an external texture, or a component made from an item.
  const Sprite& sprite() const { return sprite_; }
  const TexturePtr& texture() const { return texture_; }
  const UIObjectPtr& component() const { return component_; }
  bool hasContent() const { return texture_ != nullptr || !sprite_.IsEmpty() || component_ != nullptr; }

  FillType fill() const { return fill_; }
  void SetFill(FillType fill) { fill_ = fill; }
  AlignType align() const { return align_; }
  void SetAlign(AlignType align) { align_ = align; }
  VertAlignType verticalAlign() const { return valign_; }
  void SetVerticalAlign(VertAlignType align) { valign_ = align; }
  // The loader takes the content's size when it is loaded.
  bool autoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size) { auto_size_ = auto_size; }
  Color color() const override { return color_; }
  void SetColor(const Color& color) override { color_ = color; }

  void Dispose() override;

  // Raised when content arrived (package item or external success) and when a load failed.
  Signal<> onLoaded;
  Signal<> onLoadFailed;

 protected:
  // Loads url() from outside the packages. The default knows no source: it fails at once.
  virtual void LoadExternal();
  // Gives back an external texture when the loader drops it (another URL, dispose).
  virtual void FreeExternal(const TexturePtr& /*texture*/) {}
  // Completions of LoadExternal for the current URL. A late completion should pass the
  // loadSerial() it started with: when the URL changed since, it is dropped (texture freed).
  void OnExternalLoadSuccess(TexturePtr texture);
  void OnExternalLoadSuccess(TexturePtr texture, uint64_t serial);
  void OnExternalLoadFailed();
  void OnExternalLoadFailed(uint64_t serial);
  // A number that changes with every SetUrl, so late completions can tell they are stale.
  uint64_t loadSerial() const { return load_serial_; }

 private:
  void ClearContent();
  void LoadFromPackage();

  std::string url_;
  Sprite sprite_;
  TexturePtr texture_;
  UIObjectPtr component_;
  FillType fill_ = FillType::None;
  AlignType align_ = AlignType::Left;
  VertAlignType valign_ = VertAlignType::Top;
  bool auto_size_ = false;
  bool external_pending_ = false;
  uint64_t load_serial_ = 0;
  Color color_ = Color::White();
};

}  // namespace eng::ui
