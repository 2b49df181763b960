// Position, rotation and scale of a scene object, and its place in the hierarchy.
// Left-handed, +y up, +z forward; Euler angles in degrees applied z, then x, then y.
// World matrices are cached and recomputed lazily when a transform or an ancestor changes.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }

  // [SECTION] local space
  glm::vec3 localPosition() const { return local_position_; }
  void SetLocalPosition(const glm::vec3& p);
  glm::quat localRotation() const { return local_rotation_; }
  void SetLocalRotation(const glm::quat& q);
  glm::vec3 localEulerAngles() const;  // degrees
  void SetLocalEulerAngles(const glm::vec3& degrees);
  glm::vec3 localScale() const { return local_scale_; }
  void SetLocalScale(const glm::vec3& s);

  // [SECTION] world space
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;  // degrees
  void SetEulerAngles(const glm::vec3& degrees);
  glm::vec3 lossyScale() const;
  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 forward() const;  // world +z of this object
  glm::vec3 right() const;    // world +x
  glm::vec3 up() const;       // world +y
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const;
  // Turns +z toward target (world point), with world up.
  void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});

  // [SECTION] hierarchy
  Transform* parent() const { return parent_; }
  // world_position_stays keeps the world pose (like a re-parent in an editor).
  void SetParent(Transform* parent, bool world_position_stays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  // Child by name, or by path "a/b/c" through descendants; null when missing.
  Transform* Find(std::string_view path) const;
  Transform* root();
  bool IsChildOf(const Transform* ancestor) const;

 private:
  friend class GameObject;
  friend class World;
  void MarkDirty();
  void DetachFromParent();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 local_position_{0.0F};
  glm::quat local_rotation_{1.0F, 0.0F, 0.0F, 0.0F};
  glm::vec3 local_scale_{1.0F};
  mutable glm::mat4 world_{1.0F};
  mutable bool dirty_ = true;
};

// Quaternion from Euler degrees (z, then x, then y) and back.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);
// Rotation that turns +z onto forward with the given up.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

}  // namespace eng
