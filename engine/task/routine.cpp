// Stepping of generator routines, with nested routines run inside their parent's step.
#include "engine/task/routine.h"

#include <utility>

namespace eng {

std::suspend_always Routine::promise_type::yield_value(Routine child) {
  // An empty or finished child is kept as well: the next step finds it done and resumes
  // the parent in the same frame.
  child_ = std::make_unique<Routine>(std::move(child));
  return {};
}

Routine::Routine(Routine&& other) noexcept
    : handle_(std::exchange(other.handle_, {})), finished_(std::exchange(other.finished_, false)) {}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    Destroy();
    handle_ = std::exchange(other.handle_, {});
    finished_ = std::exchange(other.finished_, false);
  }
  return *this;
}

Routine::~Routine() { Destroy(); }

void Routine::Destroy() {
  if (handle_) {
    // Take the handle out first: destructors of the frame's locals may look at this routine.
    Handle handle = std::exchange(handle_, {});
    handle.destroy();
  }
}

bool Routine::Done() const { return !handle_ || finished_ || handle_.done(); }

bool Routine::MoveNext() {
  if (Done()) { return false; }
  try {
    if (!Resume()) {
      finished_ = true;
      return false;
    }
    return true;
  } catch (...) {
    finished_ = true;
    throw;
  }
}

// One step of this routine: the running child first; when the child ends, the body resumes
// at once. A freshly yielded child takes its first step within the same step.
bool Routine::Resume() {
  promise_type& p = handle_.promise();
  for (;;) {
    if (p.child_) {
      if (p.child_->MoveNext()) { return true; }
      p.child_.reset();
    }
    p.wait_.reset();
    handle_.resume();
    if (p.error_) { std::rethrow_exception(std::exchange(p.error_, nullptr)); }
    if (handle_.done()) { return false; }
    if (!p.child_) { return true; }
  }
}

IWait* Routine::CurrentWait() const {
  if (Done()) { return nullptr; }
  const promise_type& p = handle_.promise();
  if (p.child_) { return p.child_->CurrentWait(); }
  return p.wait_.get();
}

std::shared_ptr<IWait> Routine::CurrentWaitShared() const {
  if (Done()) { return nullptr; }
  const promise_type& p = handle_.promise();
  if (p.child_) { return p.child_->CurrentWaitShared(); }
  return p.wait_;
}

const std::string& Routine::Name() const {
  static const std::string kEmpty;
  return handle_ ? handle_.promise().name_ : kEmpty;
}

std::source_location Routine::Where() const {
  return handle_ ? handle_.promise().where_ : std::source_location{};
}

}  // namespace eng
