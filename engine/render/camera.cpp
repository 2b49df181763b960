// Cameras: the registry of enabled cameras, projection and view matrices, and the conversions
// between world, viewport and screen points. The conversions are computed directly from the
// field of view or size (the same mapping as projectionMatrix, without its precision loss).
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/platform/app_options.h"

namespace eng {

namespace {

// Enabled cameras of every live world, in the order they were enabled. Main thread only.
std::vector<Camera*>& Registry() {
  // Made on the first call, so a camera enabled early still finds it. The list owns nothing:
  // OnDisable and the destructor each take the camera out, which keeps freed pointers from staying
  // behind.
  static std::vector<Camera*> cameras;
  return cameras;
}

// Registration alone is not enough, since the list spans worlds and an object may already be
// marked destroyed. The null test must come first because the tests after it go through obj.
bool UsableIn(const Camera* cam, const World* world) {
  const GameObject* obj = cam->gameObject();
  return obj != nullptr && obj->world() == world && !obj->IsDestroyed() && cam->isActiveAndEnabled();
}

// The current world's usable cameras, in creation order.
std::vector<Camera*> CurrentCameras() {
  std::vector<Camera*> out;
  Engine* engine = Engine::Current();
  if (engine == nullptr) { return out; }
  const World* world = &engine->world();
  for (Camera* cam : Registry()) {
    if (UsableIn(cam, world)) { out.push_back(cam); }
  }
  // Sorted by Serial because registry order is enabling order: a camera switched off and on again
  // moves to the end of the list.
  std::sort(out.begin(), out.end(),
            [](const Camera* a, const Camera* b) { return a->Serial() < b->Serial(); });
  return out;
}

// The first-made usable camera of the current world that pred accepts; builds no list, since
// Camera::main() is asked many times a frame.
template <class Pred>
Camera* FirstCurrentCamera(Pred pred) {
  Engine* engine = Engine::Current();
  if (engine == nullptr) { return nullptr; }
  const World* world = &engine->world();
  Camera* best = nullptr;
  for (Camera* cam : Registry()) {
    // UsableIn runs before pred, so the predicates of main() and FindByName may use gameObject()
    // without a null test. Of the accepted cameras the lowest Serial wins: 7, 3, 5 in the registry
    // gives 3.
    if (UsableIn(cam, world) && pred(cam) && (best == nullptr || cam->Serial() < best->Serial())) {
      best = cam;
    }
  }
  return best;
}

// A divisor close to zero gives 0 instead of infinity or NaN. A point level with a perspective
// camera (view z of 0) therefore lands at the viewport centre, 0.5.
float SafeDivide(float a, float b) { return std::fabs(b) > 1e-12F ? a / b : 0.0F; }

}  // namespace

// Erasing a camera that has already left the list does nothing, so this also covers one destroyed
// without OnDisable.
Camera::~Camera() { std::erase(Registry(), this); }

void Camera::OnEnable() {
  auto& reg = Registry();
  // A second OnEnable without an OnDisable between adds no second entry, which allCameras would
  // otherwise return twice.
  if (std::find(reg.begin(), reg.end(), this) == reg.end()) { reg.push_back(this); }
}

void Camera::OnDisable() { std::erase(Registry(), this); }

Camera* Camera::main() {
  return FirstCurrentCamera([](const Camera* cam) { return cam->gameObject()->CompareTag(kMainCameraTag); });
}

Camera* Camera::FindByName(std::string_view name) {
  return FirstCurrentCamera([name](const Camera* cam) { return cam->gameObject()->name() == name; });
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cams = CurrentCameras();
  // The sort must be stable to keep the Serial order of CurrentCameras among equal depths: serials
  // 1, 2, 3 with depths 1, 0, 1 come out as 2, 1, 3.
  std::stable_sort(cams.begin(), cams.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  return cams;
}

// [SECTION] projection settings

void Camera::Refuse(const char* what, float value, const char* rule) const {
  const std::string object = gameObject() != nullptr ? "\"" + gameObject()->name() + "\"" : "(detached)";
  log::Error(std::string("Camera.") + what + ": " + std::to_string(value) + " on " + object + " is " + rule +
             "; the old value stays");
}

void Camera::SetOrthographicSize(float size) {
  // A size of 0 would make the height of the orthographic box 0, and the projection divides by
  // that height.
  if (!(std::isfinite(size) && size > 0.0F)) {
    Refuse("SetOrthographicSize", size, "not above 0");
    return;
  }
  orthographic_size_ = size;
}

void Camera::SetFieldOfView(float degrees) {
  // Both ends are left out: at 0 the tangent of the half angle is 0, and the projection divides by
  // it; at 180 the half angle is 90 degrees, where the tangent has no finite value.
  if (!(std::isfinite(degrees) && degrees > 0.0F && degrees < 180.0F)) {
    Refuse("SetFieldOfView", degrees, "outside (0, 180) degrees");
    return;
  }
  field_of_view_ = degrees;
}

void Camera::SetNearClipPlane(float distance) {
  // With a near plane of 0 a perspective projection would give every point the same depth. The far
  // plane is not compared here, so the two can be set in either order.
  if (!(std::isfinite(distance) && distance > 0.0F)) {
    Refuse("SetNearClipPlane", distance, "not above 0");
    return;
  }
  near_ = distance;
}

void Camera::SetFarClipPlane(float distance) {
  if (!(std::isfinite(distance) && distance > 0.0F)) {
    Refuse("SetFarClipPlane", distance, "not above 0");
    return;
  }
  far_ = distance;
}

void Camera::SetRect(const Rect& r) {
  // Only finiteness is tested. Positions outside 0..1 are kept, and a rectangle without area is
  // handled later by aspect() and SafeDivide.
  if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height))) {
    Refuse("SetRect", r.x, "part of a rectangle that is not finite");
    return;
  }
  rect_ = r;
}

void Camera::AddImageEffect(std::shared_ptr<Material> material) {
  if (!material) { return; }
  // Compared by pointer, so two copies of a material with equal properties count as two effects. A
  // repeated add leaves the first one's place in the order.
  if (std::find(image_effects_.begin(), image_effects_.end(), material) != image_effects_.end()) { return; }
  image_effects_.push_back(std::move(material));
}

void Camera::RemoveImageEffect(const Material* material) {
  std::erase_if(image_effects_,
                [material](const std::shared_ptr<Material>& m) { return m.get() == material; });
}

// Both projections divide by far - near, so it must stay above 0: near 0.3 with far 0.2 gives
// 0.31. far_ itself is untouched and counts again once near_ drops below it.
float Camera::EffectiveFar() const { return far_ > near_ ? far_ : near_ + 0.01F; }

// [SECTION] target

Rect Camera::pixelRect() const {
  // Without a target or an engine: the application's design screen.
  auto w = static_cast<float>(AppOptions::Current().design_width);
  auto h = static_cast<float>(AppOptions::Current().design_height);
  if (target_) {
    w = static_cast<float>(target_->width());
    h = static_cast<float>(target_->height());
  } else if (Engine* engine = Engine::Current()) {
    w = static_cast<float>(engine->screen().width);
    h = static_cast<float>(engine->screen().height);
  }
  // For example, a rect of (0.5, 0, 0.5, 1) on a 1920 x 1080 target gives (960, 0, 960, 1080).
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

// Rounded to the nearest pixel, since a cast alone would turn a product of 639.99 into 639.
int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  const Rect px = pixelRect();
  // The fallback keeps a zero out of projectionMatrix and the conversions, which divide by the
  // aspect.
  return px.width > 0.0F && px.height > 0.0F ? px.width / px.height : 1.0F;
}

// [SECTION] matrices

glm::mat4 Camera::cameraToWorldMatrix() const {
  const Transform& t = transform();
  return glm::translate(glm::mat4(1.0F), t.position()) * glm::mat4_cast(t.rotation());
}

glm::mat4 WorldToViewMatrix(const Transform& t) {
  // Inverse of a rotation and a translation: the transposed rotation, then the back shift.
  const glm::mat4 inv_rot = glm::mat4_cast(glm::conjugate(t.rotation()));
  // The right-hand factor acts first: the position moves to the origin, then the rotation is
  // undone. The conjugate is the inverse only for a unit quaternion. An unrotated camera at z =
  // -10 sees the world origin at view z = +10.
  return inv_rot * glm::translate(glm::mat4(1.0F), -t.position());
}

glm::mat4 ProjectionMatrix(bool orthographic, float orthographic_size, float field_of_view_degrees,
                           float aspect, float near, float far) {
  if (orthographic) {
    const float s = orthographic_size;
    // Size 5 with aspect 2 covers x from -10 to 10 and y from -5 to 5.
    return glm::orthoLH(-s * aspect, s * aspect, -s, s, near, far);
  }
  return glm::perspectiveLH(glm::radians(field_of_view_degrees), aspect, near, far);
}

glm::mat4 Camera::worldToCameraMatrix() const { return WorldToViewMatrix(transform()); }

glm::mat4 Camera::projectionMatrix() const {
  return ProjectionMatrix(orthographic_, orthographic_size_, field_of_view_, aspect(), near_, EffectiveFar());
}

// [SECTION] conversions

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  // Offset first, then rotate: exact for a stage far from the origin (the scene sits at
  // x = -1000), where a combined matrix would cancel large terms.
  const Transform& t = transform();
  const glm::vec3 v = glm::conjugate(t.rotation()) * (world - t.position());
  const float a = aspect();
  float ndc_x = 0.0F;
  float ndc_y = 0.0F;
  if (orthographic_) {
    ndc_x = SafeDivide(v.x, orthographic_size_ * a);
    ndc_y = SafeDivide(v.y, orthographic_size_);
  } else {
    const float half_tan = std::tan(glm::radians(field_of_view_) * 0.5F);
    // Dividing by v.z makes distant things smaller. With a 90 degree field of view and aspect 1,
    // half_tan is 1, so view point (1, 0, 2) has ndc_x 0.5 and viewport x 0.75.
    ndc_x = SafeDivide(v.x, v.z * half_tan * a);
    ndc_y = SafeDivide(v.y, v.z * half_tan);
  }
  return {(ndc_x + 1.0F) * 0.5F, (ndc_y + 1.0F) * 0.5F, v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const float ndc_x = viewport.x * 2.0F - 1.0F;
  const float ndc_y = viewport.y * 2.0F - 1.0F;
  const float a = aspect();
  // Undoes WorldToViewportPoint, so viewport.z must be the view distance it returned. In
  // perspective a z of 0 gives the camera's position whatever x and y are.
  glm::vec3 v(0.0F, 0.0F, viewport.z);
  if (orthographic_) {
    v.x = ndc_x * orthographic_size_ * a;
    v.y = ndc_y * orthographic_size_;
  } else {
    const float t = std::tan(glm::radians(field_of_view_) * 0.5F);
    v.x = ndc_x * viewport.z * t * a;
    v.y = ndc_y * viewport.z * t;
  }
  const Transform& t = transform();
  return t.position() + t.rotation() * v;
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewport) const {
  const Rect px = pixelRect();
  return {px.x + viewport.x * px.width, px.y + viewport.y * px.height, viewport.z};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
  const Rect px = pixelRect();
  // The inverse of ViewportToScreenPoint; on a rectangle of zero width or height that coordinate
  // becomes 0.
  return {SafeDivide(screen.x - px.x, px.width), SafeDivide(screen.y - px.y, px.height), screen.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
  // near_ takes the place of the caller's z, so the ray starts on the near plane.
  const glm::vec3 origin = ViewportToWorldPoint({viewport.x, viewport.y, near_});
  if (orthographic_) { return {origin, transform().forward()}; }
  const glm::vec3 dir = origin - transform().position();
  const float len = glm::length(dir);
  // A near distance too small to survive being added to a large position leaves dir at zero
  // length; the forward axis then avoids a division by zero.
  return {origin, len > 1e-12F ? dir / len : transform().forward()};
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace eng
