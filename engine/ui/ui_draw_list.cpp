// The UI walk: each object's local-to-stage mapping is composed from its parents', so loader
// content (which has no parent link to the loader) lands where the loader is.
#include "engine/ui/ui_draw_list.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/assets/image_decoder.h"
#include "engine/log/log.h"
#include "engine/ui/font_registry.h"
#include "engine/ui/text_measurer.h"
#include "engine/ui/ui_component.h"
#include "engine/ui/ui_config.h"
#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_movie_clip.h"
#include "engine/ui/ui_text_field.h"

namespace eng::ui {

namespace {

// Local point -> stage pixels: origin + x * ax + y * ay.
struct Affine {
  // The defaults are the identity mapping, which BuildUiDrawList passes as the parent of the top
  // object.
  Vec2 origin{0.0F, 0.0F};
  Vec2 ax{1.0F, 0.0F};
  Vec2 ay{0.0F, 1.0F};
  Vec2 Apply(Vec2 p) const { return origin + p.x * ax + p.y * ay; }
};

// Recovers the object's mapping by sending the origin and the two unit points through
// LocalToParent, so this code need not know how position, scale or rotation are stored. It holds
// only while LocalToParent is affine. The axes are differences, so only the origin picks up the
// parent's offset. Example: with a parent at (100, 50) scaled by 2 and an object whose origin maps
// to (10, 0) unscaled, the result has origin (120, 50) and ax (2, 0).
Affine Compose(const Affine& parent, const UIObject& obj) {
  const Vec2 o = obj.LocalToParent({0.0F, 0.0F});
  const Vec2 ax = obj.LocalToParent({1.0F, 0.0F}) - o;
  const Vec2 ay = obj.LocalToParent({0.0F, 1.0F}) - o;
  return {parent.Apply(o), ax.x * parent.ax + ax.y * parent.ay, ay.x * parent.ax + ay.y * parent.ay};
}

// Only the alpha is scaled; r, g and b are passed on without being multiplied by it.
glm::vec4 ToVec4(const Color& c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

class Walker {
 public:
  // Both arguments are kept as references, so a Walker must not outlive the list and resolver it
  // was given.
  Walker(UiDrawList& out, const UiTextureResolver& resolve) : out_(out), resolve_(resolve) {}

  // Depth-first walk that appends the object's own items before those of its children, so list
  // order is drawing order. parent is the mapping of the enclosing object, and clip is an index
  // into out_.clips, or -1 for no clip.
  void Walk(const UIObject& obj, const Affine& parent, float parent_alpha, int clip) {
    if (!obj.InternalVisible() || obj.isDisposed()) { return; }
    const float alpha = parent_alpha * obj.alpha();
    // Alpha multiplies down the tree, so nothing below an object at zero could show; the whole
    // subtree is skipped.
    if (alpha <= 0.0F) { return; }
    const Affine m = Compose(parent, obj);
    if (const auto* graph = dynamic_cast<const UIGraph*>(&obj)) {
      DrawGraph(*graph, m, alpha, clip);
    } else if (const auto* image = dynamic_cast<const UIImage*>(&obj)) {
      DrawSprite(image->sprite(), {0.0F, 0.0F, obj.width(), obj.height()}, m, ToVec4(image->color(), alpha),
                 clip);
    } else if (const auto* clip_obj = dynamic_cast<const UIMovieClip*>(&obj)) {
      if (clip_obj->frameCount() > 0) {
        // Keeps a frame number outside the clip's range from indexing past the frames: frame 7 of
        // 5 draws frame 4. The count check before it is needed because with no frames the upper
        // bound would be -1.
        const int frame = std::clamp(clip_obj->frame(), 0, clip_obj->frameCount() - 1);
        DrawSprite(clip_obj->frames()[static_cast<size_t>(frame)].sprite,
                   {0.0F, 0.0F, obj.width(), obj.height()}, m, ToVec4(Color::White(), alpha), clip);
      }
    } else if (const auto* text = dynamic_cast<const UITextField*>(&obj)) {
      DrawText(*text, m, alpha, clip);
    } else if (const auto* loader = dynamic_cast<const UILoader*>(&obj)) {
      DrawLoader(*loader, m, alpha, clip);
    }
    // Tested apart from the chain above, so an object that draws something itself and is also a
    // component gets its children drawn over its own items.
    if (const auto* comp = dynamic_cast<const UIComponent*>(&obj)) {
      // The new clip goes to the children only; anything the object drew itself keeps the
      // enclosing clip. A scroll pane forces clipping even when the clipping flag is off.
      int child_clip = clip;
      if (comp->clipping() || comp->scrollPane() != nullptr) {
        child_clip = AddClip(m, obj.width(), obj.height(), clip);
      }
      for (const UIObjectPtr& child : comp->children()) {
        if (child) { Walk(*child, m, alpha, child_clip); }
      }
    }
  }

 private:
  // Maps the four corners one by one, in the order (x, y), right, opposite, below, so rotated or
  // skewed objects come out right. Renderers must pair the UVs with corners in this order.
  // DrawGraph passes texture 0 for plain coloured quads.
  void PushQuad(const Affine& m, const Rect& r, glm::vec2 uv_min, glm::vec2 uv_max, glm::vec4 color,
                uint32_t texture, int clip, bool rotated = false) {
    UiDrawItem item;
    item.kind = UiDrawItem::Kind::Quad;
    item.clip = clip;
    item.quad.corners[0] = m.Apply({r.x, r.y});
    item.quad.corners[1] = m.Apply({r.x + r.width, r.y});
    item.quad.corners[2] = m.Apply({r.x + r.width, r.y + r.height});
    item.quad.corners[3] = m.Apply({r.x, r.y + r.height});
    item.quad.uv_min = uv_min;
    item.quad.uv_max = uv_max;
    item.quad.rotated = rotated;
    item.quad.color = color;
    item.quad.texture = texture;
    out_.items.push_back(std::move(item));
  }

  void DrawGraph(const UIGraph& g, const Affine& m, float alpha, int clip) {
    if (!g.hasShape()) { return; }
    const float w = g.width();
    const float h = g.height();
    const glm::vec4 fill = ToVec4(g.fillColor(), alpha);
    if (fill.a > 0.0F) { PushQuad(m, {0.0F, 0.0F, w, h}, {0, 0}, {1, 1}, fill, 0, clip); }
    // The line lies inside the rectangle and is held to half the shorter side, so opposite strips
    // cannot overlap: a 100 by 10 graph with line size 8 gets 5, and its side strips then have
    // height 0.
    const float l = std::min({g.lineSize(), w * 0.5F, h * 0.5F});
    const glm::vec4 line = ToVec4(g.lineColor(), alpha);
    if (l <= 0.0F || line.a <= 0.0F) { return; }
    PushQuad(m, {0.0F, 0.0F, w, l}, {0, 0}, {1, 1}, line, 0, clip);
    PushQuad(m, {0.0F, h - l, w, l}, {0, 0}, {1, 1}, line, 0, clip);
    // The side strips start below the top one and end above the bottom one. Overlapping corners
    // would be blended twice and show darker with a translucent line.
    PushQuad(m, {0.0F, l, l, h - 2 * l}, {0, 0}, {1, 1}, line, 0, clip);
    PushQuad(m, {w - l, l, l, h - 2 * l}, {0, 0}, {1, 1}, line, 0, clip);
  }

  // A sprite stretched over dest (local units); the whole texture when the sprite's rectangle is empty.
  void DrawSprite(const Sprite& sprite, const Rect& dest, const Affine& m, glm::vec4 color, int clip) {
    if (!sprite.texture || !resolve_) { return; }
    const UiResolvedTexture tex = resolve_(sprite.texture);
    // The sizes are divisors for the UVs below, so a texture without them is left out together
    // with one that has no device id.
    if (tex.id.IsNull() || tex.width <= 0 || tex.height <= 0) { return; }
    // The grid is honoured only for an unrotated sprite with a rectangle of its own; other sprites
    // are stretched as one quad.
    if (sprite.scale9Grid && !sprite.rotated && !sprite.IsEmpty()) {
      DrawNineSlice(sprite, *sprite.scale9Grid, static_cast<float>(tex.width), static_cast<float>(tex.height),
                    dest, m, color, tex.id.value, clip);
      return;
    }
    glm::vec2 uv_min{0.0F, 0.0F};
    glm::vec2 uv_max{1.0F, 1.0F};
    if (!sprite.IsEmpty()) {
      const auto tw = static_cast<float>(tex.width);
      const auto th = static_cast<float>(tex.height);
      // Atlas pixels become fractions of the texture: x 64 and width 32 in a texture 256 wide give
      // u from 0.25 to 0.375.
      uv_min = {sprite.rect.x / tw, sprite.rect.y / th};
      uv_max = {(sprite.rect.x + sprite.rect.width) / tw, (sprite.rect.y + sprite.rect.height) / th};
    }
    PushQuad(m, dest, uv_min, uv_max, color, tex.id.value, clip, sprite.rotated && !sprite.IsEmpty());
  }

  // Three columns and three rows: corners at their own size (shrunk evenly when dest is
  // smaller than the two corners together), edges and middle stretched.
  void DrawNineSlice(const Sprite& sprite, const Rect& grid, float tw, float th, const Rect& dest,
                     const Affine& m, glm::vec4 color, uint32_t texture, int clip) {
    // Works out the four cut positions along one axis, in the texture (src) and in the destination
    // (dst). Example: size 30 with lo 10 and mid 10 leaves hi 10; drawn 100 wide from 0, dst is 0,
    // 10, 90, 100. Drawn 10 wide, k is 0.5 and dst is 0, 5, 5, 10, so the middle vanishes.
    const auto cuts = [](float start, float size, float lo, float mid, float out_start, float out_size,
                         float(&src)[4], float(&dst)[4]) {
      const float hi = size - lo - mid;
      const float k = lo + hi > out_size && lo + hi > 0.0F ? out_size / (lo + hi) : 1.0F;
      src[0] = start;
      src[1] = start + lo;
      src[2] = start + lo + mid;
      src[3] = start + size;
      dst[0] = out_start;
      dst[1] = out_start + lo * k;
      dst[2] = out_start + out_size - hi * k;
      dst[3] = out_start + out_size;
    };
    float sx[4];
    float dx[4];
    float sy[4];
    float dy[4];
    cuts(sprite.rect.x, sprite.rect.width, grid.x, grid.width, dest.x, dest.width, sx, dx);
    cuts(sprite.rect.y, sprite.rect.height, grid.y, grid.height, dest.y, dest.height, sy, dy);
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        const Rect part{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
        // Empty parts occur when the corners use up the whole destination or the grid touches an
        // edge of the sprite.
        if (part.width <= 0.0F || part.height <= 0.0F) { continue; }
        PushQuad(m, part, {sx[col] / tw, sy[row] / th}, {sx[col + 1] / tw, sy[row + 1] / th}, color, texture,
                 clip);
      }
    }
  }

  // Content is chosen in order: component, then texture, then sprite. A component is walked with
  // the loader's mapping as its parent, and the enclosing clip is passed on unchanged, so it may
  // reach outside the loader.
  void DrawLoader(const UILoader& loader, const Affine& m, float alpha, int clip) {
    if (loader.component()) {
      Walk(*loader.component(), m, alpha, clip);
      return;
    }
    Sprite sprite = loader.sprite();
    // A loaded texture replaces the sprite and is wrapped with an empty rectangle, which makes
    // DrawSprite use the whole image.
    if (loader.texture()) { sprite = Sprite{"", loader.texture(), {}, false, {}}; }
    if (!sprite.texture) { return; }
    float w = sprite.IsEmpty() ? static_cast<float>(sprite.texture->width) : sprite.drawnWidth();
    float h = sprite.IsEmpty() ? static_cast<float>(sprite.texture->height) : sprite.drawnHeight();
    // A content size of zero would break the ratio below, so such content fills the loader as
    // ScaleFree does. Fill types not named here keep the content's own size.
    if (loader.fill() == FillType::ScaleFree || w <= 0.0F || h <= 0.0F) {
      w = loader.width();
      h = loader.height();
    } else if (loader.fill() == FillType::Scale) {
      // The smaller ratio keeps the proportions and fits both sides: 100 by 50 content in a 200 by
      // 200 loader gets k = 2, becomes 200 by 100 and starts at y 50.
      const float k = std::min(loader.width() / w, loader.height() / h);
      w *= k;
      h *= k;
    }
    // Content sits in the middle of the loader's rectangle.
    const Rect dest{(loader.width() - w) * 0.5F, (loader.height() - h) * 0.5F, w, h};
    DrawSprite(sprite, dest, m, ToVec4(Color::White(), alpha), clip);
  }

  void DrawText(const UITextField& field, const Affine& m, float alpha, int clip) {
    const std::string& text = field.displayText();
    if (text.empty()) { return; }
    const std::string font = field.font().empty() ? UIConfig::defaultFont : field.font();
    const FontSource source = FontRegistry::Resolve(font);
    const float size = field.fontSize();
    const float line_height = TextMeasurer::LineHeight(font, size);
    const Vec2 block = field.TextOffset();
    float y = block.y;
    size_t start = 0;
    // Once no newline is left, end is text.size() and start moves one past it, which ends the
    // loop: "a\nb" gives starts 0, 2 and 4.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) { end = text.size(); }
      const std::string_view line(text.data() + start, end - start);
      // An empty line adds no item, but y still advances below, so blank lines keep their height.
      if (!line.empty()) {
        const float w = TextMeasurer::Measure(font, size, line, field.letterSpacing()).width;
        float x = block.x;
        // Each line is placed within textWidth: a 60 wide line in a 100 wide block moves by 20
        // when centred and by 40 when right-aligned.
        if (field.align() == AlignType::Center) { x = block.x + (field.textWidth() - w) * 0.5F; }
        if (field.align() == AlignType::Right) { x = block.x + field.textWidth() - w; }
        UiDrawItem item;
        item.kind = UiDrawItem::Kind::Text;
        item.clip = clip;
        item.text.font_file = source.file;
        item.text.face = source.face;
        item.text.font_bytes = source.bytes;
        item.text.size = size;
        item.text.letter_spacing = field.letterSpacing();
        item.text.origin = m.Apply({x, y});
        // Scale and rotation travel in the axes; the font size stays in local units.
        item.text.axis_x = m.ax;
        item.text.axis_y = m.ay;
        item.text.text = std::string(line);
        // Shadow, then outline (eight copies round the text), then the text itself.
        const auto under = [&](Vec2 offset, const Color& color) {
          // The offset is added before the mapping, so shadow and outline turn and scale with the
          // field. These copies must be pushed before the item itself, which is moved into the
          // list last.
          UiDrawItem copy = item;
          copy.text.origin = m.Apply({x + offset.x, y + offset.y});
          copy.text.color = ToVec4(color, alpha);
          out_.items.push_back(std::move(copy));
        };
        if (const Vec2 s = field.shadowOffset(); s.x != 0.0F || s.y != 0.0F) {
          under(s, field.shadowColor());
        }
        if (const float k = field.stroke(); k > 0.0F) {
          // 0.7071 is about 1/√2, which puts the diagonal copies at the same distance as the
          // straight ones: k = 2 gives offsets of about 1.41.
          const float d = k * 0.7071F;
          for (const Vec2 o : {Vec2{k, 0}, Vec2{-k, 0}, Vec2{0, k}, Vec2{0, -k}, Vec2{d, d}, Vec2{-d, d},
                               Vec2{d, -d}, Vec2{-d, -d}}) {
            under(o, field.strokeColor());
          }
        }
        item.text.color = ToVec4(field.color(), alpha);
        out_.items.push_back(std::move(item));
      }
      y += line_height + field.leading();
      start = end + 1;
    }
  }

  // The clip of a component: its rectangle's stage bounding box inside the enclosing clip.
  int AddClip(const Affine& m, float w, float h, int outer) {
    // All four corners are needed, since rotation or a negative scale can make any of them the
    // extreme one. For a rotated component the box is larger than the rectangle itself.
    const Vec2 corners[4] = {m.Apply({0, 0}), m.Apply({w, 0}), m.Apply({w, h}), m.Apply({0, h})};
    Vec2 lo = corners[0];
    Vec2 hi = corners[0];
    for (const Vec2& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    if (outer >= 0) {
      const glm::vec4 o = out_.clips[static_cast<size_t>(outer)];
      // Clips are stored as x, y, width, height, so the far edge is o.x + o.z. An outer clip of 0
      // to 100 and a component spanning 80 to 150 leave 80 to 100.
      lo = glm::max(lo, Vec2{o.x, o.y});
      hi = glm::min(hi, Vec2{o.x + o.z, o.y + o.w});
    }
    // Rectangles that do not meet would give a negative size; they become an empty clip instead,
    // and its index is still returned.
    out_.clips.emplace_back(lo.x, lo.y, std::max(hi.x - lo.x, 0.0F), std::max(hi.y - lo.y, 0.0F));
    return static_cast<int>(out_.clips.size()) - 1;
  }

  UiDrawList& out_;
  const UiTextureResolver& resolve_;
};

}  // namespace

UiDrawList BuildUiDrawList(const UIObject& top, int screen_width, int screen_height,
                           const UiTextureResolver& resolve) {
  UiDrawList list;
  list.screen_width = screen_width;
  list.screen_height = screen_height;
  // The top object starts with no offset, full alpha and no clip; its own LocalToParent mapping
  // still applies.
  Walker(list, resolve).Walk(top, Affine{}, 1.0F, -1);
  return list;
}

// [SECTION] texture uploads

UiTextureUploader::~UiTextureUploader() {
  for (auto& [key, entry] : entries_) {
    if (!entry.resolved.id.IsNull()) { device_->DestroyTexture(entry.resolved.id); }
  }
}

// Entries hold weak pointers, so the cache does not keep textures alive. The device copy is
// destroyed before its entry goes, because the entry holds the id needed to free it.
void UiTextureUploader::ReleaseUnused() {
  std::erase_if(entries_, [this](auto& kv) {
    if (!kv.second.texture.expired()) { return false; }
    if (!kv.second.resolved.id.IsNull()) { device_->DestroyTexture(kv.second.resolved.id); }
    return true;
  });
}

UiResolvedTexture UiTextureUploader::Resolve(const TexturePtr& texture) {
  if (!texture) { return {}; }
  auto it = entries_.find(texture.get());
  // The key is a bare address, which a new texture can reuse after an old one dies. Locking the
  // weak pointer and comparing proves the entry belongs to this texture; an expired one locks to
  // null and does not match.
  if (it != entries_.end() && it->second.texture.lock() == texture) { return it->second.resolved; }
  ReleaseUnused();  // also drops an entry whose texture died and left its address to this one
  Entry entry{texture, {}};
  if (texture->bytes.empty()) {
    log::Error("UI texture " + texture->file + ": no image bytes to upload; not drawn");
  } else {
    // A decoding or upload exception ends here, leaving a null id, so one bad image costs only its
    // own quads and not the whole walk.
    try {
      DecodedImage image = DecodeImage(texture->bytes, texture->file);
      entry.resolved.id = device_->CreateTexture(image.width, image.height, image.pixels);
      entry.resolved.width = image.width;
      entry.resolved.height = image.height;
      if (!entry.resolved.id.IsNull()) { texture->render_id = entry.resolved.id.value; }
    } catch (const std::exception& e) { log::Error(std::string("UI texture: ") + e.what() + "; not drawn"); }
  }
  // Failures are remembered too, so a bad image is reported once.
  return entries_.insert_or_assign(texture.get(), std::move(entry)).first->second.resolved;
}

}  // namespace eng::ui
