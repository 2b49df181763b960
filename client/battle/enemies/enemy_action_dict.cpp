// The enemy's action list: built once from its row, stepped by the timed states.
#include "client/battle/enemies/enemy_action_dict.h"

#include <exception>
#include <optional>
#include <vector>

#include "app_settings/enemy_settings.h"
#include "client/battle/enemies/enemy_generate_manager.h"
#include "client/battle/enemies/enemy_state_controller.h"
#include "client/core/const.h"
#include "client/diagnostics/log_w.h"
#include "client/settings/app_settings_helper.h"

namespace game {

namespace {

// The idx-th time of a kind, or none when the row's array is too short.
std::optional<float> TimeAt(const std::vector<float>& times, int idx) {
  // The sign is tested before the cast to size_t below, where a negative index would become a huge
  // one.
  if (idx < 0 || idx >= static_cast<int>(times.size())) { return std::nullopt; }
  return times[static_cast<size_t>(idx)];
}

}  // namespace

// Walks action_arr in order with one counter per kind, so the second attack takes the second
// attack time wherever it stands in the list. Entries are collected in a vector first and numbered
// only at the end, because moves can drop out on the way.
EnemyActionDict::EnemyActionDict(int enemyUniqueId_in, const AppSettings::EnemySetting* row)
    : enemyUniqueId(enemyUniqueId_in) {
  if (row == nullptr) { return; }
  isLoop = row->is_action_loop > 0;

  // End points of the moves; a cell that does not parse leaves its move without one.
  std::vector<std::optional<glm::vec3>> end_positions;
  end_positions.reserve(row->move_endPosArr.size());
  for (size_t i = 0; i < row->move_endPosArr.size(); ++i) {
    try {
      end_positions.emplace_back(
          AppSettingsHelper::GetStartPosByConfigSettingString(row->move_endPosArr[i], Const::enemy_pos_y));
    } catch (const std::exception& e) {
      LogW::Error("enemy.k row {0}: move_endPosArr[{1}] '{2}' is not a position ({3})", row->id, i,
                  row->move_endPosArr[i], e.what());
      // The empty entry keeps later end points at their own index, so move 2 still reads cell 2
      // when cell 1 is bad.
      end_positions.emplace_back(std::nullopt);
    }
  }

  int atk_idx = 0;
  int move_idx = 0;
  int down_idx = 0;
  int idle_idx = 0;
  std::vector<ActionInfo> list;
  for (const int type : row->action_arr) {
    auto data = std::make_shared<ActionData>();
    std::optional<float> time;
    switch (static_cast<Enemy_ActionType>(type)) {
      case Enemy_ActionType::Attack:
        time = TimeAt(row->atk_time, atk_idx++);
        if (!time) { LogW::Error("atkIdx err"); }
        break;
      case Enemy_ActionType::Move: {
        // The counter advances even for a move that is then skipped, which keeps the following
        // moves matched to their own times and end points.
        const int idx = move_idx++;
        time = TimeAt(row->move_time, idx);
        if (!time) { LogW::Error("moveIdx err"); }
        // Tables can arrive by update: a move without an end point would walk to the origin of
        // the scene, so it is left out rather than guessed.
        if (idx >= static_cast<int>(end_positions.size()) || !end_positions[static_cast<size_t>(idx)]) {
          LogW::Error(
              "enemy.k row {0}: move {1} has no end point in move_endPosArr ({2} given); move skipped",
              row->id, idx, row->move_endPosArr.size());
          // Continues the outer loop, so nothing is added to the list. Actions 2, 1, 2 with only
          // the first end point usable give a move at 0 and an attack at 1, the attack being the
          // last.
          continue;
        }
        data->move_endPos = *end_positions[static_cast<size_t>(idx)];
        break;
      }
      case Enemy_ActionType::Down:
        time = TimeAt(row->down_time, down_idx++);
        if (!time) { LogW::Error("downIdx err"); }
        break;
      case Enemy_ActionType::Idle:
        time = TimeAt(row->idle_time, idle_idx++);
        if (!time) { LogW::Error("idleIdx err"); }
        break;
      // An unknown type still enters the list, with a time of zero.
      default:
        break;
    }
    // A missing time leaves keep_time at 0 and the action stays in the list.
    if (time) { data->keep_time = *time; }
    ActionInfo info;
    info.curActionType = type;
    info.actionData = std::move(data);
    list.push_back(std::move(info));
  }
  // Numbering after the skips gives keys 0 to size - 1 without gaps, which the wrap in
  // GetNextActionInfo relies on.
  for (size_t k = 0; k < list.size(); ++k) {
    list[k].curActionIdx = static_cast<int>(k);
    list[k].isLastOne = k + 1 == list.size();
    actionInfoDict.emplace(static_cast<int>(k), std::move(list[k]));
  }
}

const ActionInfo* EnemyActionDict::GetNextActionInfo() const {
  if (actionInfoDict.empty()) { return nullptr; }
  if (curActionInfo == nullptr) { return &actionInfoDict.begin()->second; }
  if (isLoop || !curActionInfo->isLastOne) {
    // With three entries, index 1 leads to 2, and index 2 wraps to (2 + 1) % 3 = 0.
    const int next = (curActionInfo->curActionIdx + 1) % static_cast<int>(actionInfoDict.size());
    const auto it = actionInfoDict.find(next);
    return it == actionInfoDict.end() ? nullptr : &it->second;
  }
  return curActionInfo;
}

void EnemyActionDict::HandNextAction() {
  EnemyStateController* controller = EnemyGenerateManager::Inst()->GetStateController(enemyUniqueId);
  if (controller == nullptr || controller->IsDispose()) { return; }
  const ActionInfo* next = GetNextActionInfo();
  if (next == nullptr) { return; }
  // Stored before the type is looked at, so an unknown type counts as handed out and the next call
  // moves past it.
  curActionInfo = next;
  AllNpcState state = AllNpcState::None;
  switch (static_cast<Enemy_ActionType>(next->curActionType)) {
    case Enemy_ActionType::Attack:
      state = AllNpcState::EnemyAttack;
      break;
    case Enemy_ActionType::Move:
      state = AllNpcState::EnemyMove;
      break;
    case Enemy_ActionType::Down:
      state = AllNpcState::EnemyDown;
      break;
    case Enemy_ActionType::Idle:
      state = AllNpcState::EnemyIdle;
      break;
    default:
      // The controller keeps its present state, time count and action data.
      return;
  }
  // The time count and data are set before the switch, so the state being entered finds the new
  // action's values.
  controller->curStateHasKeepTime = 0.0F;
  controller->actionData = next->actionData;
  controller->SwitchState(state, true);
}

void EnemyActionDict::Dispose() {
  // The pointer refers to an entry of the map, so it must not outlive the clear.
  curActionInfo = nullptr;
  actionInfoDict.clear();
}

}  // namespace game
