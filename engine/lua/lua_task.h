// Lua coroutines as resumable tasks of the engine's task runner. Each step resumes the
// coroutine once, under the host's instruction budget. A yield of nothing resumes next frame;
// a yield of a number waits that many seconds of game time; a yield of a Wait object waits
// on it. An error ends the task and is logged with the coroutine's traceback.
#pragma once

#include <memory>

#include "engine/lua/lua_bind.h"
#include "engine/task/routine.h"

namespace eng::lua {

// The function at idx (or a coroutine not yet started) and the nargs values above it become a
// task; the values stay on the stack. Throws ArgError when idx is neither.
Routine MakeLuaTask(lua_State* L, int idx, int nargs);

// A C++ wait handed to Lua so a task can yield it (class "Wait").
void PushWait(lua_State* L, std::shared_ptr<IWait> wait);
// The class "Wait"; part of OpenCoreKinds.
void OpenTaskKind(lua_State* L);

}  // namespace eng::lua
