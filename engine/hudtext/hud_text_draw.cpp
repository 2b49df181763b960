// Floating texts as text runs in the default font, each over a soft drop shadow.
#include "engine/hudtext/hud_text_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/hudtext/hud_text_root.h"
#include "engine/ui/font_registry.h"

namespace eng::hudtext {

void AppendHudTexts(const HudTextRoot& root, int screen_height, float content_scale, UiDrawList& out) {
  for (const HudTextEntry& entry : root.entries()) {
    if (!entry.screenPosition || entry.settings.text.empty()) { continue; }
    const glm::vec3 p = *entry.screenPosition;
    const float size = entry.settings.size * entry.scale * content_scale;
    const float alpha = entry.settings.color.a * entry.alpha;
    if (!(size > 0.0F) || !(alpha > 0.0F) || !std::isfinite(p.x) || !std::isfinite(p.y)) { continue; }
    UiDrawItem item;
    item.kind = UiDrawItem::Kind::Text;
    item.text.font_file = ui::FontRegistry::kDefaultFontFile;
    item.text.size = size;
    item.text.origin = {p.x, static_cast<float>(screen_height) - p.y};
    item.text.text = entry.settings.text;
    item.text.pivot = {0.5F, 0.5F};
    // A soft dark copy a little down and right first, so light numbers read over a light scene.
    UiDrawItem shadow = item;
    const float offset = std::max(1.0F, size * 0.06F);
    shadow.text.origin += glm::vec2(offset, offset);
    shadow.text.color = {0.0F, 0.0F, 0.0F, alpha * 0.55F};
    out.items.push_back(std::move(shadow));
    item.text.color = {entry.settings.color.r, entry.settings.color.g, entry.settings.color.b, alpha};
    out.items.push_back(std::move(item));
  }
}

}  // namespace eng::hudtext
