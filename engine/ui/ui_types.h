// Small value types of the UI toolkit: points, colours, the event payload, and the enums
// that package descriptions name. UI space is in design units, origin at the top-left of the
// parent, y down; "global" points are screen pixels with the origin top-left (stage space).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"

namespace eng::ui {

class UIObject;

using Vec2 = glm::vec2;

struct Color {
  float r = 1.0F;
  float g = 1.0F;
  float b = 1.0F;
  float a = 1.0F;
  static constexpr Color Black() { return {0.0F, 0.0F, 0.0F, 1.0F}; }
  static constexpr Color White() { return {1.0F, 1.0F, 1.0F, 1.0F}; }
  // "#RRGGBB" or "#AARRGGBB" (case-insensitive); nullopt for anything else.
  static std::optional<Color> Parse(std::string_view text);
  friend bool operator==(const Color&, const Color&) = default;
};

// What a UI event listener receives. Touch events bubble from the object hit to the root;
// sender is the object whose listeners run, initiator the object first hit.
struct EventContext {
  UIObject* sender = nullptr;
  UIObject* initiator = nullptr;
  Vec2 position{0.0F, 0.0F};  // the pointer, global (stage pixels, y down)
  UIObject* item = nullptr;   // list item events: the item clicked
  bool stopped = false;
  void StopPropagation() { stopped = true; }
};

using UIEvent = Signal<EventContext&>;

enum class AlignType { Left, Center, Right };
enum class VertAlignType { Top, Middle, Bottom };
enum class AutoSizeType { None, Both, Height };
enum class RelationType { Width, Height, Size };
enum class ButtonMode { Common, Check };
enum class ListLayoutType { SingleColumn, SingleRow };
enum class ScrollType { Vertical, Horizontal, Both };
enum class FillType { None, Scale, ScaleFree };

}  // namespace eng::ui
