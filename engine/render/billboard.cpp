// Billboard turning: the direction from the main camera, flattened onto the ground for upright
// billboards, and a world-up reference that gives way to the camera's up when looking straight
// along it.
#include "engine/render/billboard.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/assets/property_reader.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace eng {

namespace {

constexpr float kTiny = 1e-6F;
constexpr glm::vec3 kWorldUp{0.0F, 1.0F, 0.0F};

}  // namespace

void Billboard::Face() {
  const Camera* cam = Camera::main();
  if (cam == nullptr) { return; }
  Transform& t = transform();
  glm::vec3 dir = t.position() - cam->transform().position();
  if (!face_camera_) { dir.y = 0.0F; }
  const float len = glm::length(dir);
  if (!(len > kTiny)) { return; }
  dir /= len;
  // Straight above or below: world up cannot orient the roll, the camera's up can.
  const glm::vec3 up = std::abs(glm::dot(dir, kWorldUp)) > 1.0F - 1e-4F ? cam->transform().up() : kWorldUp;
  t.SetRotation(LookRotation(dir, up));
}

void Billboard::ReadProperties(const PropertyReader& props) {
  face_camera_ = props.GetBool("faceCamera", face_camera_);
}

}  // namespace eng
