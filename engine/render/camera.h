// A camera component: how the world is projected onto the screen or into a render texture.
// Left-handed: the camera looks along its object's +z with +y up. Screen points are pixels
// from the bottom-left with z the distance along the view direction; viewport points are
// the same normalised to the camera's rectangle (0..1 across it). The viewport rectangle is
// normalised from the bottom-left of the target and may reach past its edges (a shake moves
// it); the backend clips what falls outside. The pose is the object's world position and
// rotation; its scale plays no part.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/render/color.h"
#include "engine/render/ray.h"
#include "engine/render/texture.h"

namespace eng {

class Material;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Transform;

// The view and projection maths cameras and projectors share (left-handed, looking along +z).
glm::mat4 WorldToViewMatrix(const Transform& t);
glm::mat4 ProjectionMatrix(bool orthographic, float orthographic_size, float field_of_view_degrees,
                           float aspect, float near, float far);

class Camera : public Component {
 public:
  static constexpr std::string_view kMainCameraTag = "MainCamera";

  Camera() = default;
  ~Camera() override;

  // [SECTION] finding cameras (the current engine's world; enabled cameras on active objects)
  // The first camera (in creation order) on an object tagged "MainCamera"; null when none.
  static Camera* main();
  // The first camera whose object has this name; null when none.
  static Camera* FindByName(std::string_view name);
  // Sorted by depth, cameras of equal depth in creation order.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  // [SECTION] projection. Bad values (not finite, a field of view outside (0, 180), a near,
  // far or size that is not above 0) are refused with an error log and the old value stays.
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  float orthographicSize() const { return orthographic_size_; }  // half the view height, world units
  void SetOrthographicSize(float size);
  float fieldOfView() const { return field_of_view_; }  // vertical, degrees
  void SetFieldOfView(float degrees);
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float distance);
  // A far plane not beyond the near plane is kept as set; the projection then uses near + 0.01.
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float distance);
  float depth() const { return depth_; }  // lower depths draw first
  void SetDepth(float depth) { depth_ = depth; }

  // [SECTION] where it draws
  const Rect& rect() const { return rect_; }  // normalised viewport, from the bottom-left
  void SetRect(const Rect& r);
  // rect() times the target size: the target texture's, or the screen's.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // Width over height of the pixel rectangle (1 when it is empty).
  float aspect() const;
  // Null: the screen. Shared with whoever made it.
  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { target_ = std::move(texture); }
  uint32_t cullingMask() const { return culling_mask_; }  // bit per layer that it draws
  void SetCullingMask(uint32_t mask) { culling_mask_ = mask; }
  CameraClearFlags clearFlags() const { return clear_flags_; }
  void SetClearFlags(CameraClearFlags flags) { clear_flags_ = flags; }
  const Color& backgroundColor() const { return background_; }
  void SetBackgroundColor(const Color& c) { background_ = c; }
  bool allowHDR() const { return allow_hdr_; }
  void SetAllowHDR(bool value) { allow_hdr_ = value; }
  bool allowMSAA() const { return allow_msaa_; }
  void SetAllowMSAA(bool value) { allow_msaa_ = value; }
  // Materials drawn over the camera's whole viewport after its scene (the camera fade), in the
  // order added. Shared with whoever added them; adding one already there does nothing.
  const std::vector<std::shared_ptr<Material>>& imageEffects() const { return image_effects_; }
  void AddImageEffect(std::shared_ptr<Material> material);
  void RemoveImageEffect(const Material* material);

  // [SECTION] matrices (left-handed, clip depth -1..1)
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 cameraToWorldMatrix() const;
  glm::mat4 projectionMatrix() const;

  // [SECTION] conversions
  // z of a screen or viewport point is the distance along the view direction (negative
  // behind the camera, where x and y mirror as a projection does).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
  glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
  // From the near plane through the point: away from the camera's position when perspective,
  // along its forward when orthographic. z of the point is ignored.
  Ray ScreenPointToRay(const glm::vec3& screen) const;
  Ray ViewportPointToRay(const glm::vec3& viewport) const;

  void OnEnable() override;
  void OnDisable() override;
  void ReadProperties(const PropertyReader& props) override;

 private:
  float EffectiveFar() const;
  void Refuse(const char* what, float value, const char* rule) const;

  bool orthographic_ = false;
  float orthographic_size_ = 5.0F;
  float field_of_view_ = 60.0F;
  float near_ = 0.3F;
  float far_ = 1000.0F;
  float depth_ = 0.0F;
  Rect rect_{0.0F, 0.0F, 1.0F, 1.0F};
  std::shared_ptr<RenderTexture> target_;
  uint32_t culling_mask_ = 0xFFFFFFFFU;
  CameraClearFlags clear_flags_ = CameraClearFlags::Skybox;
  Color background_ = Color::Black();
  bool allow_hdr_ = false;
  bool allow_msaa_ = false;
  std::vector<std::shared_ptr<Material>> image_effects_;
};

}  // namespace eng
