// Fixed texts of the built-in views and the scripted side; formats take {0}-style arguments
// (LogW::Format).
#pragma once

#include <string_view>

namespace game {

struct STR {
  static constexpr std::string_view Format_Kill_Num = "KILL {0}";
  static constexpr std::string_view Attr_Multiply_Suffix = "{0}%";
  static constexpr std::string_view Total_Cur_Num_Format = "{0}/{1}";
  // The battle HUD's stage line and the result panels' summaries.
  static constexpr std::string_view Stage_Num = "STAGE {0}";
  static constexpr std::string_view Result_Succ = "Gold +{0}    Time {1}";
  static constexpr std::string_view Result_Fail_One = "1 more kill was needed";
  static constexpr std::string_view Result_Fail_Many = "{0} more kills were needed";
  // Shown once, at the start of the first battle played.
  static constexpr std::string_view Hint_Hold_To_Fire = "Hold to rise and fire, release to take cover";
  static constexpr std::string_view Level_Prefix = "Lv.{0}";
  static constexpr std::string_view Prop_Num_Prefix = "X{0}";
  static constexpr std::string_view Cost_Gold_Prefix = "$";
  static constexpr std::string_view Gold_Un_Enough = "you need more gold!";
  static constexpr std::string_view Strength_Un_Enough = "you need more strength!";
  static constexpr std::string_view Battle_Result_Cards_Tips_Format = "Tap To Open {0} Cards";
  static constexpr std::string_view Stage_Clear = "Stage Cleared";
  static constexpr std::string_view Has_No_Stage = "Has no next stage!";
};

}  // namespace game
