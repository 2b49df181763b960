// Unique ids back from object names.
#include "client/battle/actor/scene_object_id.h"

#include <charconv>
#include <string>

#include "engine/core/game_object.h"

namespace game {

// Reads the whole name as one int, so a name with any other text yields no id.
std::optional<int> SceneObjectId::Parse(const eng::GameObject* go) {
  if (go == nullptr || go->IsDestroyed() || !go->activeInHierarchy()) { return std::nullopt; }
  const std::string& name = go->name();
  const char* begin = name.data();
  const char* end = name.data() + name.size();
  // from_chars takes a minus but no plus, so "+12" is read from the 1.
  if (begin != end && *begin == '+') { ++begin; }
  if (begin == end) { return std::nullopt; }
  int value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // For "12a" ec is clear but ptr stops at the a.
  if (ec != std::errc() || ptr != end) { return std::nullopt; }
  return value;
}

}  // namespace game
