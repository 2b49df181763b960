// Resumable tasks: a Routine is a C++20 generator coroutine stepped once per frame.
// In its body, `co_yield nullptr` resumes next frame, `co_yield std::shared_ptr<IWait>` resumes
// once the wait's keepWaiting() turns false, `co_yield OtherRoutine()` runs that routine to its
// end first (one step per frame, its own waits honoured) and resumes in the frame it ends.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <source_location>
#include <string>

namespace eng {

// A condition a routine waits on; the runner polls it once per frame while the routine waits.
class IWait {
 public:
  virtual ~IWait() = default;
  virtual bool keepWaiting() = 0;
};

class Routine {
 public:
  class promise_type {
   public:
    // The default argument is evaluated inside the coroutine function, so it names that
    // function; g++ 12 reports e.g. "eng::Routine game::GameManager::Init()".
    explicit promise_type(std::source_location where = std::source_location::current())
        : name_(where.function_name()), where_(where) {}

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(std::nullptr_t) noexcept { return {}; }
    std::suspend_always yield_value(std::shared_ptr<IWait> wait) noexcept {
      wait_ = std::move(wait);
      return {};
    }
    std::suspend_always yield_value(Routine child);
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

   private:
    friend class Routine;
    std::string name_;
    std::source_location where_;
    std::shared_ptr<IWait> wait_;
    std::unique_ptr<Routine> child_;  // the nested routine being run, owned by this frame
    std::exception_ptr error_;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;  // an empty routine: Done() at once
  Routine(Routine&& other) noexcept;
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();  // destroys the suspended frame, running the destructors of its locals

  // Runs one step: resumes the innermost running routine until it suspends again.
  // False when the body has ended. An exception out of the body propagates and the routine
  // is done from then on. Waits are not polled here; the runner polls CurrentWait() first.
  bool MoveNext();
  bool Done() const;
  bool IsEmpty() const { return !handle_; }

  // The wait the innermost running routine is suspended on, or null.
  IWait* CurrentWait() const;
  std::shared_ptr<IWait> CurrentWaitShared() const;

  // The name of the coroutine function that made this routine ("" when empty).
  const std::string& Name() const;
  std::source_location Where() const;

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  bool Resume();
  void Destroy();

  Handle handle_{};
  bool finished_ = false;  // the body ended or threw
};

}  // namespace eng
