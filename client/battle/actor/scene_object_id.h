// Pooled battle objects are named with the decimal text of their record's unique id; a physics
// hit finds its record back by parsing that name. Only an active object with a whole-number
// name counts.
#pragma once

#include <optional>

namespace eng {
class GameObject;
}

namespace game {

struct SceneObjectId {
  // The id in the object's name; none for a null or inactive object, or a name that is not a
  // decimal integer in range (an optional sign, digits, nothing else).
  static std::optional<int> Parse(const eng::GameObject* go);
};

}  // namespace game
