// The debug GUI: a small immediate-mode interface (buttons, labels, text fields) that test screens and
// tools draw through each time the driver runs its GUI pass. Drivers implement DebugGui: the
// desktop one draws a window, the null one records what was drawn and takes scripted presses,
// so headless runs and tests press buttons. Drawers are added by whoever wants a GUI (usually
// a component while it is enabled). Main thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class DebugGui {
 public:
  virtual ~DebugGui() = default;
  // Draws a button; true in the pass in which it was pressed.
  virtual bool Button(std::string_view label) = 0;
  virtual void Label(std::string_view text) = 0;
  // A one-line text field showing text, which the user edits in place; true in the pass in
  // which it changed. Drivers without editing show it as a label.
  virtual bool InputText(std::string_view label, std::string& text) {
    Label(std::string(label) + ": " + text);
    return false;
  }
};

// The functions drawn in every GUI pass, in the order they were added.
class DebugGuiDrawers {
 public:
  using Drawer = std::function<void(DebugGui&)>;

  static uint64_t Add(Drawer drawer) {
    State& s = Get();
    s.entries.push_back({++s.next_token, std::move(drawer)});
    return s.next_token;
  }
  // Safe from inside a drawer; the entry is skipped from then on.
  static void Remove(uint64_t token) {
    auto& entries = Get().entries;
    for (auto& e : entries) {
      if (e.token == token) { e.drawer = nullptr; }
    }
    if (Get().drawing == 0) { Compact(); }
  }
  static bool Empty() {
    const auto& entries = Get().entries;
    return std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.drawer != nullptr; });
  }
  // Runs every drawer once. Drawers added during the pass are drawn from the next pass on.
  static void DrawAll(DebugGui& gui) {
    State& s = Get();
    ++s.drawing;
    const size_t count = s.entries.size();
    for (size_t i = 0; i < count; ++i) {
      Drawer drawer = s.entries[i].drawer;  // a copy: the drawer may remove itself
      if (drawer) { drawer(gui); }
    }
    --s.drawing;
    if (s.drawing == 0) { Compact(); }
  }

 private:
  struct Entry {
    uint64_t token = 0;
    Drawer drawer;
  };
  struct State {
    std::vector<Entry> entries;
    uint64_t next_token = 0;
    int drawing = 0;
  };
  static State& Get() {
    static State state;
    return state;
  }
  static void Compact() {
    auto& entries = Get().entries;
    std::erase_if(entries, [](const Entry& e) { return e.drawer == nullptr; });
  }
};

}  // namespace eng
