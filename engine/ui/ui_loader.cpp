// Loader content: package items resolved through the package registry, external URLs
// through the overridable step. A completion that arrives after the URL changed is dropped
// (and its texture given back), so a slow download never overwrites newer content.
#include "engine/ui/ui_loader.h"

#include "engine/log/log.h"
#include "engine/ui/package_item.h"
#include "engine/ui/ui_package.h"

namespace eng::ui {

// Setting the same URL again does nothing only while its content is shown. After a failed load, or
// while an external one is still pending, hasContent() is false, so the same URL is loaded afresh.
void UILoader::SetUrl(std::string url) {
  if (url == url_ && hasContent()) { return; }
  ClearContent();
  url_ = std::move(url);
  // Moves on before any load starts, so LoadExternal can read this URL's own number. An empty URL
  // counts too and makes an earlier download stale.
  ++load_serial_;
  if (url_.empty()) { return; }
  if (url_.rfind("ui://", 0) == 0) {
    LoadFromPackage();
    return;
  }
  // Set before the call because LoadExternal may complete inside it; without the flag that
  // completion would be dropped.
  external_pending_ = true;
  LoadExternal();
}

void UILoader::LoadFromPackage() {
  const PackageItem* item = UIPackage::GetItemByURL(url_);
  if (item == nullptr) {
    log::Warning("UILoader '" + name() + "': no package item for '" + url_ + "'");
    onLoadFailed.Emit();
    return;
  }
  if (item->type == PackageItemType::Image) {
    sprite_ = item->sprite;
    if (auto_size_) { SetSize(item->width, item->height); }
  } else if (item->type == PackageItemType::MovieClip) {
    // A movie clip item shows its first frame as a still picture.
    if (!item->frames.empty()) { sprite_ = item->frames.front().sprite; }
    if (auto_size_) { SetSize(item->width, item->height); }
  } else {
    component_ = UIPackage::CreateObjectFromURL(url_);
    if (!component_) {
      onLoadFailed.Emit();
      return;
    }
    if (auto_size_) { SetSize(component_->width(), component_->height()); }
  }
  onLoaded.Emit();
}

void UILoader::LoadExternal() {
  log::Warning("UILoader '" + name() + "': no external loader for '" + url() +
               "' (register one with UIObjectFactory::SetLoaderExtension)");
  OnExternalLoadFailed();
}

void UILoader::OnExternalLoadSuccess(TexturePtr texture) {
  if (!external_pending_ || isDisposed()) {
    if (texture) { FreeExternal(texture); }
    return;
  }
  external_pending_ = false;
  texture_ = std::move(texture);
  if (texture_ && auto_size_) {
    SetSize(static_cast<float>(texture_->width), static_cast<float>(texture_->height));
  }
  onLoaded.Emit();
}

// The pending flag alone can't tell two downloads apart. If A starts with serial 1 and SetUrl then
// makes it 2 for B, the flag is set again, and only the serial shows that A's texture is late.
void UILoader::OnExternalLoadSuccess(TexturePtr texture, uint64_t serial) {
  if (serial != load_serial_) {
    if (texture) { FreeExternal(texture); }
    return;
  }
  OnExternalLoadSuccess(std::move(texture));
}

void UILoader::OnExternalLoadFailed(uint64_t serial) {
  if (serial == load_serial_) { OnExternalLoadFailed(); }
}

void UILoader::OnExternalLoadFailed() {
  if (!external_pending_) { return; }
  // Cleared before the signal, so a listener may call SetUrl at once and the new load's flag
  // survives.
  external_pending_ = false;
  onLoadFailed.Emit();
}

void UILoader::ClearContent() {
  external_pending_ = false;
  if (texture_) {
    auto old = std::move(texture_);
    texture_.reset();
    FreeExternal(old);
  }
  sprite_ = Sprite{};
  if (component_) {
    component_->Dispose();
    component_.reset();
  }
}

void UILoader::Dispose() {
  if (isDisposed()) { return; }
  ClearContent();
  onLoaded.Clear();
  onLoadFailed.Clear();
  UIObject::Dispose();
}

}  // namespace eng::ui
