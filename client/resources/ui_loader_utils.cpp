// Loader widgets pointed at "Images/" pictures through the resource manager.
#include "client/resources/ui_loader_utils.h"

#include <memory>
#include <typeinfo>
#include <utility>

#include "client/resources/lambda_need_resource.h"
#include "client/resources/res_load_type.h"
#include "client/resources/res_manager.h"
#include "client/resources/tz_loader.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_loader.h"

namespace game {

std::unordered_map<const eng::ui::UILoader*, uint64_t>& UiLoaderUtils::Pending() {
  static std::unordered_map<const eng::ui::UILoader*, uint64_t> pending;
  return pending;
}

eng::ui::UILoader* UiLoaderUtils::FindLoader(eng::ui::UIObject* gobj) {
  if (gobj == nullptr) { return nullptr; }
  const std::type_info& type = typeid(*gobj);
  if (type == typeid(eng::ui::UILoader) || type == typeid(TzLoader)) {
    return static_cast<eng::ui::UILoader*>(gobj);
  }
  // Labels and buttons are components, so one test covers the three kinds and their subclasses.
  if (auto* com = dynamic_cast<eng::ui::UIComponent*>(gobj)) {
    return com->GetChild<eng::ui::UILoader>("icon");
  }
  return nullptr;
}

void UiLoaderUtils::SetGLoaderTexture(eng::ui::UIObject* gobj, std::string url) {
  if (!url.empty() && url.find('.') == std::string::npos) { url += ".png"; }
  eng::ui::UILoader* loader = FindLoader(gobj);
  if (loader == nullptr) { return; }
  static uint64_t next_ticket = 0;
  const uint64_t ticket = ++next_ticket;
  Pending()[loader] = ticket;  // a newer call for this loader makes older results stale
  loader->SetUrl("");
  if (url.empty()) {
    Pending().erase(loader);
    return;
  }

  std::weak_ptr<eng::ui::UIObject> weak = loader->weak_from_this();
  const eng::ui::UILoader* key = loader;
  // Applies a finished load only while this call is still the loader's newest and nobody set
  // another URL meanwhile.
  auto apply = [weak, key, ticket](const std::string& shown) {
    auto& pending = Pending();
    const auto it = pending.find(key);
    if (it == pending.end() || it->second != ticket) { return; }
    pending.erase(it);
    const auto target = std::static_pointer_cast<eng::ui::UILoader>(weak.lock());
    if (target == nullptr || target->isDisposed() || !target->url().empty()) { return; }
    target->SetUrl(shown);
  };
  auto need = std::make_shared<LambdaNeedResource>([apply](IResLoadMsg& msg) { apply(msg.URL()); },
                                                   [apply](IResLoadMsg& /*msg*/) { apply(""); });
  if (ResManager::Inst()->GetTexture(url, ResLoadType::Texture, need) != nullptr) { apply(url); }
}

}  // namespace game
