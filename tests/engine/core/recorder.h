// Test behaviours for the core tests: a component that writes every hook it receives into a
// shared journal as "<name>.<Hook>", with optional actions run from inside chosen hooks.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace eng::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
 public:
  Recorder(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}

  // Runs fn from inside the named hook ("Update", "Awake", ...) every time it is called.
  Recorder* On(const std::string& hook, std::function<void()> fn) {
    actions_[hook] = std::move(fn);
    return this;
  }

  void Awake() override { Hit("Awake"); }
  void OnEnable() override { Hit("OnEnable"); }
  void Start() override { Hit("Start"); }
  void Update() override { Hit("Update"); }
  void FixedUpdate() override { Hit("FixedUpdate"); }
  void LateUpdate() override { Hit("LateUpdate"); }
  void OnDisable() override { Hit("OnDisable"); }
  void OnDestroy() override { Hit("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Hit(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationQuit() override { Hit("Quit"); }

 private:
  void Hit(const std::string& hook) {
    journal_->push_back(name_ + "." + hook);
    if (auto it = actions_.find(hook); it != actions_.end()) { it->second(); }
  }
  Journal* journal_;
  std::string name_;
  std::map<std::string, std::function<void()>> actions_;
};

// Test fixtures list this base before EngineFixture, so the journal outlives the engine whose
// teardown still writes OnDisable/OnDestroy into it.
struct JournalHolder {
  Journal journal_;
};

// Entries of the journal that start with prefix, in order.
inline Journal Only(const Journal& journal, const std::string& prefix) {
  Journal out;
  for (const auto& e : journal) {
    if (e.rfind(prefix, 0) == 0) { out.push_back(e); }
  }
  return out;
}

}  // namespace eng::test
