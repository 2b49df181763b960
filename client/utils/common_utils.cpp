/*
 * Stateless helpers for battle code: a rectangle test, a clock text, random picks and directions
 * on the xz plane. The picks draw from the engine's own generator, whose integer ranges exclude
 * the upper end. The angle code is layered: a cross product's y gives the sign, the signed angle
 * uses it, and rotation measures its heading with that angle, so a change to the sign rule reaches
 * all three.
 */
#include "client/utils/common_utils.h"

#include <cmath>

#include <glm/glm.hpp>

#include "client/diagnostics/log_w.h"
#include "client/utils/string_utils.h"
#include "engine/core/engine.h"

namespace game {

namespace {
eng::Random& Rng() { return eng::Engine::Get().random(); }

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

bool CommonUtils::IsRectInclude(const eng::Rect& rect, const glm::vec3& pos) {
  return std::abs(pos.x - rect.x) <= rect.width / 2.0F && std::abs(pos.y - rect.y) <= rect.height / 2.0F;
}

std::string CommonUtils::GetFormetTimeStr(int time) {
  // Only the minutes are capped; the seconds keep running, so 3599 gives "59:59" and 3600 gives
  // "60:00".
  const int minutes = time >= 3600 ? 60 : time / 60;
  const int seconds = time % 60;
  return TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

int CommonUtils::GetRandomFromSettingStr(std::string_view setting_str) {
  const size_t hash = setting_str.find('#');
  if (hash == std::string_view::npos) { return StringUtils::String2Int(setting_str); }
  const std::string_view first = setting_str.substr(0, hash);
  std::string_view second = setting_str.substr(hash + 1);
  // Anything after a second '#' is dropped: "2#6#9" reads as 2 to 6.
  second = second.substr(0, second.find('#'));
  const int low = StringUtils::String2Int(first);
  const int high = StringUtils::String2Int(second);
  // Equal ends return that value silently; "6#2" returns 6 with a warning.
  if (high <= low) {
    // An empty range has no value in it: take its start rather than fail the caller.
    if (high < low) {
      LogW::Warning("random range '{0}' is empty; using {1}", std::string(setting_str), low);
    }
    return low;
  }
  return Rng().Range(low, high);
}

int CommonUtils::GetRandomFromArr(const std::vector<int>& arr) {
  if (arr.empty()) { return -1; }
  if (arr.size() == 1) { return arr[0]; }
  return arr[static_cast<std::size_t>(Rng().Range(0, static_cast<int>(arr.size())))];
}

int CommonUtils::GetRangeDataOfTwo(const std::vector<int>& arr) {
  if (arr.empty()) { return -1; }
  if (arr.size() == 1) { return arr[0]; }
  const int low = std::min(arr[0], arr[1]);
  const int high = std::max(arr[0], arr[1]);
  // The + 1 makes the larger value reachable: {7, 3} draws from Range(3, 8), so 3 to 7. Elements
  // past the second are ignored.
  return Rng().Range(low, high + 1);
}

float CommonUtils::GetRangeDataOfTwo(const std::vector<float>& arr) {
  if (arr.empty()) { return -1.0F; }
  if (arr.size() == 1) { return arr[0]; }
  return Rng().Range(std::min(arr[0], arr[1]), std::max(arr[0], arr[1]));
}

int CommonUtils::GetAngleOfTwoVector(const glm::vec3& from_vec, const glm::vec3& to_vec) {
  const float lengths = glm::length(from_vec) * glm::length(to_vec);
  if (lengths <= 0.0F) { return 0; }
  // Rounding can push the quotient just past 1, where acos gives NaN, which must not reach the
  // cast to int.
  const float cosine = std::clamp(glm::dot(from_vec, to_vec) / lengths, -1.0F, 1.0F);
  const int angle = static_cast<int>(std::acos(cosine) * 57.29578F);
  // From +x to +z the cross product's y is -1, giving -90. Parallel and opposite vectors have y 0
  // and take the negative branch.
  return IsAngleABigThenB(from_vec, to_vec) ? angle : -angle;
}

bool CommonUtils::IsAngleABigThenB(const glm::vec3& from_vec, const glm::vec3& to_vec) {
  return glm::cross(from_vec, to_vec).y > 0.0F;
}

glm::vec3 CommonUtils::DirVector3RotateAngle(const glm::vec3& cur_toward, float angle) {
  const float a = static_cast<float>(GetAngleOfTwoVector(cur_toward, {1.0F, 0.0F, 0.0F}));
  // The heading is measured from +x in whole degrees. For +z, a is 90, so an angle of 90 gives
  // theta 0 and turns +z into +x. The result has y 0 but keeps the input's full length.
  const float theta = glm::radians(a - angle);
  return glm::length(cur_toward) * glm::vec3(std::cos(theta), 0.0F, std::sin(theta));
}

glm::vec3 CommonUtils::GetTowardsPlayerDir(const eng::GameObject* go) {
  const eng::GameObject* player = eng::GameObject::FindWithTag("Player");
  if (go == nullptr || player == nullptr) { return glm::vec3(0.0F); }
  // The full offset, not a unit vector: its length is the distance to the player.
  return player->transform().position() - go->transform().position();
}

}  // namespace game
