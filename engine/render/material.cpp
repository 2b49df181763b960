// Materials and textures: named properties with fallbacks, and the copy that gives a renderer
// its own instance.
#include "engine/render/material.h"

#include <algorithm>
#include <atomic>

namespace eng {

namespace {

uint64_t NextMaterialUid() {
  static std::atomic<uint64_t> counter{0};
  // Incremented before it is returned, so the first uid is 1 and 0 is never given out. The atomic
  // keeps uids distinct when materials are made on several threads.
  return ++counter;
}

}  // namespace

// Sizes of 0 or less are stored as 1, so a division by width or height does not meet a zero.
Texture::Texture(std::string name, int width, int height, TextureId id)
    : name_(std::move(name)), width_(std::max(width, 1)), height_(std::max(height, 1)), id_(id) {}

Texture::Texture(std::string name, int width, int height, std::shared_ptr<const PixelBuffer> pixels)
    : name_(std::move(name)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(std::move(pixels)) {}

// Wraps the bytes in a PixelBuffer and hands over to the constructor above. Null bytes stay a null
// buffer instead of becoming a wrapper around nothing.
Texture::Texture(std::string name, int width, int height, std::shared_ptr<const std::vector<uint8_t>> pixels)
    : Texture(std::move(name), width, height,
              pixels ? std::make_shared<const PixelBuffer>(std::move(pixels)) : nullptr) {}

RenderTexture::RenderTexture(int width, int height, std::string name)
    : Texture(std::move(name), width, height) {}

Material::Material(std::string shader_name, std::string name)
    : shader_name_(std::move(shader_name)), name_(std::move(name)), uid_(NextMaterialUid()) {
  // Reads the member, because the shader_name parameter has been moved from by now.
  if (name_.empty()) { name_ = shader_name_; }
}

// Written out because the uid must be new. A property member added to the class must be added here
// too, or copies lose it. Textures are shared with the original, and revision_ starts again at 0.
Material::Material(const Material& other)
    : shader_name_(other.shader_name_),
      name_(other.name_),
      shader_render_queue_(other.shader_render_queue_),
      render_queue_(other.render_queue_),
      floats_(other.floats_),
      colors_(other.colors_),
      textures_(other.textures_),
      texture_st_(other.texture_st_),
      uid_(NextMaterialUid()) {}

void Material::SetFloat(std::string_view name, float value) {
  // The maps compare with std::less<>, so a lookup by string_view builds no string; only the first
  // set of a name does.
  auto it = floats_.find(name);
  if (it == floats_.end()) {
    floats_.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
  ++revision_;
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it != floats_.end() ? it->second : 0.0F;
}

void Material::SetColor(std::string_view name, const Color& value) {
  auto it = colors_.find(name);
  if (it == colors_.end()) {
    colors_.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
  ++revision_;
}

Color Material::GetColor(std::string_view name) const {
  auto it = colors_.find(name);
  // An unset colour looks the same as one set to white; HasColor tells them apart.
  return it != colors_.end() ? it->second : Color::White();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  auto it = textures_.find(name);
  // Null erases the entry, so textures() never holds a null pointer. The tiling in texture_st_
  // stays.
  if (!texture) {
    if (it != textures_.end()) { textures_.erase(it); }
  } else if (it == textures_.end()) {
    textures_.emplace(std::string(name), std::move(texture));
  } else {
    it->second = std::move(texture);
  }
  ++revision_;
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it != textures_.end() ? it->second : nullptr;
}

glm::vec4& Material::ScaleOffsetSlot(std::string_view name) {
  auto it = texture_st_.find(name);
  if (it == texture_st_.end()) {
    // Scale 1 and offset 0 change nothing, so setting only one of the two leaves the other
    // neutral.
    it = texture_st_.emplace(std::string(name), glm::vec4(1.0F, 1.0F, 0.0F, 0.0F)).first;
  }
  // Counted before the caller writes through the reference, so the setters write at once and do
  // not keep it.
  ++revision_;
  return it->second;
}

void Material::SetTextureScale(std::string_view name, const glm::vec2& scale) {
  glm::vec4& st = ScaleOffsetSlot(name);
  st.x = scale.x;
  st.y = scale.y;
}

void Material::SetTextureOffset(std::string_view name, const glm::vec2& offset) {
  glm::vec4& st = ScaleOffsetSlot(name);
  st.z = offset.x;
  st.w = offset.y;
}

glm::vec2 Material::GetTextureScale(std::string_view name) const {
  auto it = texture_st_.find(name);
  // Looks up without making a slot, so reading does not add names to textureScaleOffsets().
  return it != texture_st_.end() ? glm::vec2(it->second.x, it->second.y) : glm::vec2(1.0F);
}

glm::vec2 Material::GetTextureOffset(std::string_view name) const {
  auto it = texture_st_.find(name);
  return it != texture_st_.end() ? glm::vec2(it->second.z, it->second.w) : glm::vec2(0.0F);
}

}  // namespace eng
