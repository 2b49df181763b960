// Floating texts as text runs in the default font.
#include "engine/hudtext/hud_text_draw.h"

#include <cmath>

#include "engine/hudtext/hud_text_root.h"
#include "engine/ui/font_registry.h"

namespace eng::hudtext {

void AppendHudTexts(const HudTextRoot& root, int screen_height, float content_scale, UiDrawList& out) {
  for (const HudTextEntry& entry : root.entries()) {
    if (!entry.screenPosition || entry.settings.text.empty()) continue;
    const glm::vec3 p = *entry.screenPosition;
    const float size = entry.settings.size * entry.scale * content_scale;
    const float alpha = entry.settings.color.a * entry.alpha;
    if (!(size > 0.0F) || !(alpha > 0.0F) || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    UiDrawItem item;
    item.kind = UiDrawItem::Kind::Text;
    item.text.font_file = ui::FontRegistry::kDefaultFontFile;
    item.text.size = size;
    item.text.origin = {p.x, static_cast<float>(screen_height) - p.y};
    item.text.color = {entry.settings.color.r, entry.settings.color.g, entry.settings.color.b, alpha};
    item.text.text = entry.settings.text;
    item.text.pivot = {0.5F, 0.5F};
    out.items.push_back(std::move(item));
  }
}

}  // namespace eng::hudtext
