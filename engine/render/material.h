// A material: the shader by name, its render queue, and named float, colour and texture
// properties ("_Color" and "_MainTex" are the main colour and texture), each texture with its
// tiling (scale and offset of the mesh uv, sent to the device as "<name>_ST"). Shared asset: renderers
// hold it in std::shared_ptr; Renderer::material() gives a renderer its own copy when it is
// first changed through it, so the shared one stays as loaded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/color.h"
#include "engine/render/texture.h"

namespace eng {

class Material {
 public:
  static constexpr int kGeometryQueue = 2000;
  static constexpr int kTransparentQueue = 3000;
  static constexpr std::string_view kColor = "_Color";
  static constexpr std::string_view kMainTex = "_MainTex";
  // Above 0: _MainTex is mapped in world space, one repeat per this many metres.
  static constexpr std::string_view kWorldTiling = "_WorldTiling";

  explicit Material(std::string shader_name = "Standard", std::string name = {});
  // Copies every property; the copy is a separate asset (its own uid).
  Material(const Material& other);
  Material& operator=(const Material&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& shaderName() const { return shader_name_; }
  void SetShaderName(std::string name) { shader_name_ = std::move(name); }

  // The queue the shader declares (set by whoever loads the shader; geometry by default).
  int shaderRenderQueue() const { return shader_render_queue_; }
  void SetShaderRenderQueue(int queue) { shader_render_queue_ = queue; }
  // The material's own queue when set, else the shader's. SetRenderQueue(-1) goes back to it.
  int renderQueue() const { return render_queue_ >= 0 ? render_queue_ : shader_render_queue_; }
  void SetRenderQueue(int queue) { render_queue_ = queue < 0 ? -1 : queue; }

  // [SECTION] properties. Getters give the fallback (0, white, null) for an unset name.
  Color color() const { return GetColor(kColor); }
  void SetColor(const Color& c) { SetColor(kColor, c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture(kMainTex); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture(kMainTex, std::move(texture)); }

  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }
  void SetColor(std::string_view name, const Color& value);
  Color GetColor(std::string_view name) const;
  bool HasColor(std::string_view name) const { return colors_.find(name) != colors_.end(); }
  // A null texture removes the property.
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  bool HasTexture(std::string_view name) const { return textures_.find(name) != textures_.end(); }
  // Tiling of a texture property: uv * scale + offset (1, 1 and 0, 0 when never set). Kept
  // apart from the texture itself, so it survives a texture change.
  void SetTextureScale(std::string_view name, const glm::vec2& scale);
  void SetTextureOffset(std::string_view name, const glm::vec2& offset);
  glm::vec2 GetTextureScale(std::string_view name) const;
  glm::vec2 GetTextureOffset(std::string_view name) const;

  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const { return textures_; }
  // Texture name -> (scale x, scale y, offset x, offset y), for the names whose tiling was set.
  const std::map<std::string, glm::vec4, std::less<>>& textureScaleOffsets() const { return texture_st_; }

  // Never reused in the process; revision grows on every change (draw lists re-read then).
  uint64_t uid() const { return uid_; }
  uint64_t revision() const { return revision_; }

 private:
  glm::vec4& ScaleOffsetSlot(std::string_view name);

  std::string shader_name_;
  std::string name_;
  int shader_render_queue_ = kGeometryQueue;
  int render_queue_ = -1;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, glm::vec4, std::less<>> texture_st_;
  uint64_t uid_;
  uint64_t revision_ = 0;
};

}  // namespace eng
