// A projector: casts its material (a shadow, a decal) onto the opaque surfaces in its
// frustum that face it, along its object's +z, except on the ignored layers. The render
// context turns it into a DrawProjection per camera pass; the shadow camera that feeds its
// texture is a separate camera component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace eng {

// The texture a projector casts: its material's "_ShadowTex" (what a shadow camera draws),
// else its main texture; the coverage is the texture's alpha.
inline constexpr std::string_view kProjectorTexture = "_ShadowTex";

class Projector : public Component {
 public:
  const std::shared_ptr<Material>& material() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  float orthographicSize() const { return orthographic_size_; }
  void SetOrthographicSize(float size) { orthographic_size_ = size; }
  float fieldOfView() const { return field_of_view_; }  // vertical, degrees
  void SetFieldOfView(float degrees) { field_of_view_ = degrees; }
  float aspectRatio() const { return aspect_ratio_; }
  void SetAspectRatio(float aspect) { aspect_ratio_ = aspect; }
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float distance) { near_ = distance; }
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float distance) { far_ = distance; }
  uint32_t ignoreLayers() const { return ignore_layers_; }  // bit per layer it does not reach
  void SetIgnoreLayers(uint32_t mask) { ignore_layers_ = mask; }
  // The prefab's material name, for the instancing layer to resolve.
  const std::string& materialName() const { return material_name_; }
  void ReadProperties(const PropertyReader& props) override;

 private:
  std::shared_ptr<Material> material_;
  std::string material_name_;
  bool orthographic_ = false;
  float orthographic_size_ = 10.0F;
  float field_of_view_ = 60.0F;
  float aspect_ratio_ = 1.0F;
  float near_ = 0.1F;
  float far_ = 100.0F;
  uint32_t ignore_layers_ = 0;
};

}  // namespace eng
