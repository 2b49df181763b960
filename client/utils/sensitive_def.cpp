/*
 * Stores the listed words as a tree with one node per code point and scans texts against it.
 * initSenDict must run before CheckSensitiveWord can find anything, since both use the same static
 * root, which starts empty. Texts and words are decoded from UTF-8 first, so matching compares
 * whole characters and not bytes. MyValidate is independent of the tree.
 */
#include "client/utils/sensitive_def.h"

#include "client/diagnostics/log_w.h"
#include "client/utils/string_utils.h"
#include "engine/core/utf8.h"

namespace game {

SensitiveDef::Node& SensitiveDef::dictSen() {
  static Node root;
  return root;
}

bool SensitiveDef::MyValidate(std::string_view txtchar) {
  for (char32_t cp : eng::utf8::Decode(txtchar)) {
    if (cp > 0xFFFF) { return true; }
  }
  return false;
}

void SensitiveDef::initSenDict(const std::set<std::string>& word_set) {
  Node& root = dictSen();
  root.next.clear();
  // Clearing next frees the old tree through its unique_ptrs, so words from an earlier set do not
  // linger.
  root.isEnd = false;
  for (const std::string& word : word_set) {
    const size_t first = word.find_first_not_of(' ');
    // A word of spaces alone would otherwise make any text with that run of spaces match. Other
    // words go in untrimmed, so their leading and trailing spaces must match too.
    if (first == std::string::npos) { continue; }
    Node* node = &root;
    for (char32_t cp : eng::utf8::Decode(word)) {
      // operator[] inserts an empty pointer for a new character, which is then filled; words with
      // a common beginning share those nodes.
      auto& child = node->next[cp];
      if (!child) { child = std::make_unique<Node>(); }
      node = child.get();
    }
    node->isEnd = true;
  }
}

bool SensitiveDef::CheckSensitiveWord(std::string_view s_txt) {
  const std::u32string text = eng::utf8::Decode(s_txt);
  const Node& root = dictSen();
  for (size_t start = 0; start < text.size(); ++start) {
    const Node* node = &root;
    for (size_t i = start; i < text.size(); ++i) {
      auto it = node->next.find(text[i]);
      if (it == node->next.end()) { break; }
      node = it->second.get();
      // Stops at the earliest word end, so the shortest word from a start wins: with "ab" and
      // "abc" listed, "xabc" reports "ab" (start 1, i 2, length 2).
      if (node->isEnd) {
        LogW::Info("违法字符:{0}", eng::utf8::Encode(std::u32string_view(text).substr(start, i - start + 1)));
        return true;
      }
    }
  }
  return false;
}

}  // namespace game
