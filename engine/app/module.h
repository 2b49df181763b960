// A module of the start-up framework: the game's entry hands the framework a list of modules,
// and the framework runs each module's Init routine to its end, in list order, before the
// game starts.
#pragma once

#include <string>

#include "engine/task/routine.h"

namespace eng {

class IModule {
 public:
  virtual ~IModule() = default;
  // The module's initialisation; the next module starts only after this routine has ended.
  virtual Routine Init() = 0;
  // For the start-up log; the readable C++ type name unless overridden.
  virtual std::string ModuleName() const;
};

}  // namespace eng
