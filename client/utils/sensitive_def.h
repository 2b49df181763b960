// The sensitive-word filter: one shared character tree built from a word set, and the check
// that finds the first listed word in a text. Characters are Unicode code points.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace game {

class SensitiveDef {
 public:
  struct Node {
    bool isEnd = false;  // a word ends here
    std::map<char32_t, std::unique_ptr<Node>> next;
  };

  // True when the text holds a character outside the basic multilingual plane (most emoji),
  // i.e. one that UTF-16 would write as a surrogate pair.
  static bool MyValidate(std::string_view txtchar);
  // Rebuilds the shared tree; words empty after trimming spaces are skipped.
  static void initSenDict(const std::set<std::string>& word_set);
  // True when some start position of the text leads to a word end; logs the word found.
  static bool CheckSensitiveWord(std::string_view s_txt);

 private:
  static Node& dictSen();
};

}  // namespace game
