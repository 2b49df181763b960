// Small battle helpers: rectangles, time texts, random picks from settings, angles between
// directions, list comparison, and the ray, collider and animator questions of the battle.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/game_object.h"
#include "engine/core/rect.h"
#include "engine/physics/physics.h"

namespace eng {
class Animator;
class BoxCollider;
class Collider;
}  // namespace eng

namespace game {

class CommonUtils {
 public:
  // rect.x and rect.y are its centre; the bounds count as inside.
  static bool IsRectInclude(const eng::Rect& rect, const glm::vec3& pos);
  // Seconds as "mm:ss"; minutes stay at 60 from an hour on (3725 -> "60:05").
  static std::string GetFormetTimeStr(int time);
  // "5" -> 5; "2#6" -> a random integer in [2, 6). Bad text gives 0 and a logged error.
  static int GetRandomFromSettingStr(std::string_view setting_str);
  static int GetRandomFromArr(const std::vector<int>& arr);
  // [arr[0], arr[1]], both ends included; -1 when empty.
  static int GetRangeDataOfTwo(const std::vector<int>& arr);
  static float GetRangeDataOfTwo(const std::vector<float>& arr);
  // Degrees between the vectors (fraction dropped), positive when IsAngleABigThenB holds.
  static int GetAngleOfTwoVector(const glm::vec3& from_vec, const glm::vec3& to_vec);
  // The y of from × to is positive.
  static bool IsAngleABigThenB(const glm::vec3& from_vec, const glm::vec3& to_vec);
  static glm::vec3 DirVector3RotateAngle(const glm::vec3& cur_toward, float angle);
  // From go to the object tagged "Player"; zero when there is none.
  static glm::vec3 GetTowardsPlayerDir(const eng::GameObject* go);
  static bool IsSameVector3(const glm::vec3& a, const glm::vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
  // [SECTION] rays, colliders, animators
  // A negative layer_mask means the layer "WallOrGround".
  static eng::BoxCollider* GetRayHitBoxCollider(const glm::vec3& from_pos, const glm::vec3& dir,
                                                int layer_mask);
  // The nearest hit within max_distance, or an empty record (null collider) when nothing is hit.
  static eng::RaycastHit GetRayHitInfo(const glm::vec3& from_pos, const glm::vec3& dir, float max_distance,
                                       int layer_mask);
  // The capsule collider's radius times the object's local x scale, 0.5 without a capsule.
  static float GetRadiusOfSceneObject(const eng::GameObject* go);
  // end_pos lies strictly inside the box's bounds widened by radius, in x and z.
  static bool IsInsider(const glm::vec3& end_pos, float radius, const eng::BoxCollider* box_collider);
  // Boxes as above; spheres: within sphere radius + radius of the centre. Other kinds: false.
  static bool IsInsider(const glm::vec3& end_pos, float radius, const eng::Collider* collider, bool ignore_y);
  // Length of the first clip of that name in the animator's controller; 0 when absent.
  static float GetDefaultAnimTimeLength(const eng::Animator* animator, std::string_view anim_name);

  template <class T>
  static bool IsTheSaveElemList(const std::vector<T>& a_list, const std::vector<T>& b_list) {
    if (a_list.size() != b_list.size()) { return false; }
    return std::all_of(a_list.begin(), a_list.end(), [&](const T& item) {
      return std::find(b_list.begin(), b_list.end(), item) != b_list.end();
    });
  }
};

}  // namespace game
