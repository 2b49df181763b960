// Transforms: local pose, cached world matrices, re-parenting and child lookup by path, and
// the Euler convention (degrees, applied z, then x, then y: R = Ry * Rx * Rz, left-handed).
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/game_object.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// Brings an angle into 0 up to but not including 360. fmod keeps the sign of its input, so -450
// becomes -90 and the added turn makes it 270.
float NormalizeDegrees(float deg) {
  float d = std::fmod(deg, 360.0F);
  if (d < 0.0F) { d += 360.0F; }
  // Values a rounding step below a full turn read as 0, so round trips stay tidy.
  if (d >= 360.0F - 1e-4F) { d = 0.0F; }
  if (std::fabs(d) < 1e-4F) { d = 0.0F; }
  return d;
}

// Builds translation * rotation * scale without two full matrix products: scaling the three
// rotation columns equals multiplying by a scale matrix on the right, and the position simply
// replaces column 3.
glm::mat4 Trs(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
  glm::mat4 m = glm::mat4_cast(q);
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = glm::vec4(p, 1.0F);
  return m;
}

// A parent axis scaled to zero yields a local scale of 0 here instead of an infinity or NaN that
// would spread through the matrices below.
float SafeDivide(float a, float b) { return std::fabs(b) > 1e-12F ? a / b : 0.0F; }

}  // namespace

glm::quat EulerToQuat(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // The angles are passed in the order y, x, z to match the factors of Ry * Rx * Rz, although the
  // vector stores them as x, y, z.
  return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

glm::vec3 QuatToEuler(const glm::quat& q) {
  float y = 0.0F;
  float x = 0.0F;
  float z = 0.0F;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), y, x, z);
  return {NormalizeDegrees(glm::degrees(x)), NormalizeDegrees(glm::degrees(y)),
          NormalizeDegrees(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  // Written as a negated comparison so that a NaN length also ends here. The quaternion lists w
  // first, so this is the identity.
  if (!(len > 1e-6F)) { return {1.0F, 0.0F, 0.0F, 0.0F}; }
  const glm::vec3 f = forward / len;
  // The operand order fixes the handedness: up +y crossed with forward +z gives right +x, and
  // forward crossed with right gives +y again.
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6F) {
    // forward is parallel to up: any right-angled right vector does
    r = glm::cross(std::fabs(f.y) < 0.9F ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: local x, y, z in world space
  return glm::normalize(glm::quat_cast(m));
}

// [SECTION] local space

void Transform::SetLocalPosition(const glm::vec3& p) {
  local_position_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  local_rotation_ = glm::normalize(q);
  MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(local_rotation_); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

void Transform::SetLocalScale(const glm::vec3& s) {
  local_scale_ = s;
  MarkDirty();
}

// [SECTION] world space

const glm::mat4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    const glm::mat4 local = Trs(local_position_, local_rotation_, local_scale_);
    // The recursion refreshes the ancestors before this node is marked clean. MarkDirty relies on
    // that: it stops at a dirty node, assuming everything below is dirty already.
    world_ = parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

void Transform::SetPosition(const glm::vec3& p) {
  SetLocalPosition(parent_ != nullptr ? parent_->InverseTransformPoint(p) : p);
}

// Multiplies the local rotations up the chain, each parent on the left, rather than reading the
// world matrix, whose columns also carry scale.
glm::quat Transform::rotation() const {
  glm::quat q = local_rotation_;
  for (const Transform* t = parent_; t != nullptr; t = t->parent_) { q = t->local_rotation_ * q; }
  return glm::normalize(q);
}

void Transform::SetRotation(const glm::quat& q) {
  // Solves parent * local = q for local, so the parent's world rotation has to be undone on the
  // left.
  SetLocalRotation(parent_ != nullptr ? glm::inverse(parent_->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

glm::vec3 Transform::lossyScale() const {
  // The world matrix with the world rotation taken out; exact without skew, signs kept.
  const glm::mat3 m(localToWorldMatrix());
  // The transpose of a rotation is its inverse, so for a root scaled (-2, 1, 1) this leaves that
  // scale on the diagonal, where column lengths would give 2.
  const glm::mat3 s = glm::transpose(glm::mat3_cast(rotation())) * m;
  return {s[0][0], s[1][1], s[2][2]};
}

glm::vec3 Transform::forward() const { return glm::normalize(glm::vec3(localToWorldMatrix()[2])); }
glm::vec3 Transform::right() const { return glm::normalize(glm::vec3(localToWorldMatrix()[0])); }
glm::vec3 Transform::up() const { return glm::normalize(glm::vec3(localToWorldMatrix()[1])); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0F));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0F));
}

// Uses the rotation alone, so position and scale have no effect and the vector keeps its length,
// unlike TransformPoint.
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return rotation() * local; }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
  const glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-6F) {
    return;  // looking at itself: keep the rotation
  }
  SetRotation(LookRotation(dir, up));
}

// [SECTION] hierarchy

void Transform::MarkDirty() {
  // A clean transform always has clean ancestors, so a dirty one has dirty descendants.
  if (dirty_) { return; }
  dirty_ = true;
  for (Transform* child : children_) { child->MarkDirty(); }
}

void Transform::DetachFromParent() {
  if (parent_ == nullptr) { return; }
  auto& siblings = parent_->children_;
  // remove followed by erase keeps the order of the remaining siblings, on which GetChild,
  // GetSiblingIndex and the first match in Find depend.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  owner_->RefreshActiveInHierarchy();
}

void Transform::SetParent(Transform* parent, bool world_position_stays) {
  if (parent == parent_) { return; }
  // A cycle would keep root, rotation and IsChildOf walking parent links forever.
  if (parent != nullptr && (parent == this || parent->IsChildOf(this))) {
    log::Error("Transform.SetParent: \"" + parent->gameObject()->name() + "\" is \"" + owner_->name() +
               "\" or one of its descendants; the parent stays unchanged");
    return;
  }
  if (parent != nullptr && parent->owner_->world() != owner_->world()) {
    log::Error("Transform.SetParent: \"" + parent->gameObject()->name() + "\" belongs to another world; \"" +
               owner_->name() + "\" keeps its parent");
    return;
  }
  // The world pose must be read while the old parent is still linked; after the detach these
  // getters would leave its contribution out. The active state is likewise taken before the move,
  // for PropagateActive at the end.
  const glm::vec3 world_pos = position();
  const glm::quat world_rot = rotation();
  const glm::vec3 world_scale = lossyScale();
  const bool was_active = owner_->activeInHierarchy();

  DetachFromParent();
  if (parent != nullptr) {
    parent_ = parent;
    parent->children_.push_back(this);
    owner_->RefreshActiveInHierarchy();
  }
  // Needed even when the local values stay, because the parent product changed. The branches below
  // may then write the local fields directly: nothing in between recomputes this matrix, so it is
  // still dirty.
  MarkDirty();

  if (world_position_stays && parent != nullptr) {
    // Expresses the saved pose relative to the new parent. A world scale of 6 under a parent scale
    // of 2 becomes a local scale of 3.
    local_position_ = parent->InverseTransformPoint(world_pos);
    local_rotation_ = glm::normalize(glm::inverse(parent->rotation()) * world_rot);
    const glm::vec3 ps = parent->lossyScale();
    local_scale_ = {SafeDivide(world_scale.x, ps.x), SafeDivide(world_scale.y, ps.y),
                    SafeDivide(world_scale.z, ps.z)};
  } else if (world_position_stays) {
    local_position_ = world_pos;
    local_rotation_ = world_rot;
    local_scale_ = world_scale;
  }
  owner_->PropagateActive(was_active);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) { return nullptr; }
  return children_[static_cast<size_t>(index)];
}

// A root reports 0, the same as a first child, so check parent() to tell them apart.
int Transform::GetSiblingIndex() const {
  if (parent_ == nullptr) { return 0; }
  const auto& siblings = parent_->children_;
  const auto it = std::find(siblings.begin(), siblings.end(), this);
  return static_cast<int>(it - siblings.begin());
}

// Each segment takes the first direct child of that name, with no backtracking: if two children
// are called "a" and only the second has a "b", "a/b" gives null. Inactive objects are matched
// too.
Transform* Transform::Find(std::string_view path) const {
  if (path.empty()) { return nullptr; }
  const Transform* current = this;
  Transform* found = nullptr;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty()) {
      return nullptr;  // "a//b", "/a" or "a/"
    }
    Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (child->owner_->name() == segment) {
        next = child;
        break;
      }
    }
    if (next == nullptr) { return nullptr; }
    current = found = next;
    if (slash == std::string_view::npos) { break; }
    path.remove_prefix(slash + 1);
    // Without this check "a/" would end the loop and return "a".
    if (path.empty()) { return nullptr; }
  }
  return found;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) { t = t->parent_; }
  return t;
}

// Counts the transform itself as its own child; a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == ancestor) { return true; }
  }
  return false;
}

}  // namespace eng
