// Internal to the core module: runs one component hook behind the engine's exception
// boundary, so a throwing behaviour is logged (naming its type, hook and object) and the
// frame goes on.
#pragma once

#include <exception>
#include <string>

#include "engine/core/component.h"

namespace eng::detail {

void ReportHookException(const Component* comp, const char* hook, std::exception_ptr error);

template <class Fn>
void CallHook(Component* comp, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (...) { ReportHookException(comp, hook, std::current_exception()); }
}

// Text of an exception for a log line ("unknown exception" when it is not a std::exception).
std::string DescribeException(std::exception_ptr error);

}  // namespace eng::detail
