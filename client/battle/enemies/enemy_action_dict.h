// An enemy's scripted action list, built from its settings row: attack, move, down and idle
// entries with their durations (the n-th action of a kind takes the n-th time of that kind).
// HandNextAction moves the list on and switches the enemy's controller into the matching state;
// a list that does not loop repeats its last action.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

namespace AppSettings {
class EnemySetting;
}

namespace game {

// The values of action_arr.
enum class Enemy_ActionType : int { None = 0, Attack = 1, Move = 2, Down = 3, Idle = 4 };

struct ActionData {
  float keep_time = 0.0F;       // seconds
  glm::vec3 move_endPos{0.0F};  // scene-local end point of a move
};

struct ActionInfo {
  int curActionIdx = 0;                    // position in the list
  int curActionType = 0;                   // Enemy_ActionType
  std::shared_ptr<ActionData> actionData;  // shared with the controller while it is current
  bool isLastOne = false;
};

class EnemyActionDict {
 public:
  // Builds the list from row (null: an empty list). Bad or missing cells are logged with the
  // row id; a move without a usable end point is left out of the list.
  EnemyActionDict(int enemyUniqueId, const AppSettings::EnemySetting* row);

  // Null before the first action.
  const ActionInfo* GetCurActionInfo() const { return curActionInfo; }
  // Entry 0 when there is no current action; the next entry (wrapping when looping); the last
  // entry again at the end of a list that does not loop. Null for an empty list.
  const ActionInfo* GetNextActionInfo() const;
  // Moves on and switches the enemy's controller (found by id in the enemy manager) into the
  // action's state, resetting its time count; nothing without a live controller.
  void HandNextAction();
  // Clears the list and forgets the current action.
  void Dispose();

  std::map<int, ActionInfo> actionInfoDict;
  const ActionInfo* curActionInfo = nullptr;  // points into actionInfoDict
  bool isLoop = false;
  int enemyUniqueId = 0;
};

}  // namespace game
