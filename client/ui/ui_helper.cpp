// Placement and text helpers.
#include "client/ui/ui_helper.h"

#include <cmath>

#include <fmt/format.h>

#include "client/core/game_params.h"
#include "client/diagnostics/log_w.h"
#include "client/resources/res_assets.h"
#include "engine/assets/asset.h"
#include "engine/assets/asset_error.h"
#include "engine/assets/property_reader.h"
#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_root.h"

namespace game {

// Fills text variables, shifts components to suit the screen height, tests touches against a
// rectangle and swaps a renderer's material. The functions keep no state of their own, but
// AdoptScreen and AdoptScreen2 add to the present y, so a repeated call moves the component again.
// Arithmetic values reach this overload as text made by NumberText.
void UIHelper::SetTextVar(eng::ui::UITextField& textField, const std::string& value) {
  textField.SetVar("v", value);
  textField.FlushVars();
}

// A float is widened to double before it arrives, so 0.5F gives "0.5" but 0.1F gives
// "0.10000000149011612".
std::string UIHelper::NumberText(double value) { return fmt::format("{}", value); }

void UIHelper::AdoptScreen(eng::ui::UIObject& ui, int maxBottom) {
  const float root_h = eng::ui::UIRoot::Inst().height();
  if (root_h <= static_cast<float>(GameParams::UI_DESIGN_HEIGH)) { return; }
  // The cast drops the fraction: a root 201 units above the design height gives h = 100. With
  // maxBottom 0 or 150 the shift is 100; with maxBottom 30 it is 2 * 100 - 30 = 170.
  const int h = static_cast<int>((root_h - static_cast<float>(GameParams::UI_DESIGN_HEIGH)) * 0.5F);
  int offset = h;
  if (maxBottom != 0 && maxBottom < std::abs(h)) { offset = 2 * h - maxBottom; }
  ui.SetY(ui.y() + static_cast<float>(offset));
}

void UIHelper::AdoptScreen2(eng::ui::UIObject& ui, int maxBottom) {
  const auto& root = eng::ui::UIRoot::Inst();
  LogW::Warning("ScreenHeight: {0}  ScaleFactor:{1}", root.height(), root.contentScaleFactor());
  // Negative when ui is taller than the root, which moves it up: root 1000 and ui 1200 give -100.
  const int h = static_cast<int>((root.height() - ui.height()) * 0.5F);
  float offset = static_cast<float>(h);
  if (maxBottom != 0 && h > maxBottom) { offset = ui.height() - static_cast<float>(maxBottom); }
  ui.SetY(ui.y() + offset);
}

bool UIHelper::IsInGObjectRect(eng::ui::Vec2 touchPos, const eng::ui::UIObject& gObject) {
  const eng::ui::Vec2 centre = gObject.LocalToGlobal({0.0F, 0.0F});
  return std::abs(touchPos.x - centre.x) <= gObject.width() * 0.5F &&
         std::abs(touchPos.y - centre.y) <= gObject.height() * 0.5F;
}

void UIHelper::ChangeRoleUIShader(eng::GameObject* go) {
  // The material file is part of the application package: "Shaders/RoleUI" plus the
  // material extension, read synchronously.
  static constexpr const char* kPath = "Shaders/RoleUI.mat";
  if (go == nullptr) { return; }
  auto* renderer = go->GetComponentInChildren<eng::Renderer>(true);
  if (renderer == nullptr) {
    LogW::Warning("ChangeRoleUIShader: no renderer under {0}", go->name());
    return;
  }
  const eng::AssetHandle handle = ResAssets::Inst()->Loader().LoadSync(kPath, eng::AssetKind::Text);
  const auto text = handle.Get<eng::TextAsset>();
  if (!text) {
    LogW::Error("ChangeRoleUIShader: {0}", handle.Error());
    return;
  }
  try {
    const eng::PropertyReader props = eng::PropertyReader::Parse(text->text(), kPath);
    // A separate material for this renderer, so the texture set below reaches no other user of the
    // parsed one. The texture has to be taken over before SetSharedMaterial replaces the material
    // that holds it.
    auto copy = std::make_shared<eng::Material>(*eng::MaterialFromProperties(props, "RoleUI"));
    if (const auto current = renderer->sharedMaterial()) { copy->SetMainTexture(current->mainTexture()); }
    // Comes last, so an AssetError thrown while parsing or building leaves the renderer with its
    // old material.
    renderer->SetSharedMaterial(std::move(copy));
  } catch (const eng::AssetError& e) { LogW::Error("ChangeRoleUIShader: {0}", std::string(e.what())); }
}

}  // namespace game
