// Floating texts into the UI draw list: each entry with a screen position becomes one text run
// centred on that point, at its size times its pop scale times the UI's content scale, in its
// colour with its fade. Entries the projector could not place (off view) are left out.
#pragma once

#include "engine/servers/ui_draw.h"

namespace eng::hudtext {

class HudTextRoot;

// screen_height: the game screen's height in pixels (screen points count up from the bottom,
// the draw list's stage pixels down from the top). content_scale: the UI root's scale.
void AppendHudTexts(const HudTextRoot& root, int screen_height, float content_scale, UiDrawList& out);

}  // namespace eng::hudtext
