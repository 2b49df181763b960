// The script run and the syntax check of the command line.
#include "client/lua/lua_tools.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/lua/lua_manager.h"
#include "client/timing/coroutine_manager.h"
#include "client/ui/global_helper.h"
#include "engine/lua/lua_bind.h"
#include "engine/lua/lua_task.h"

namespace game {

namespace {

// Runs one script file in the client's Lua state and compile-checks whole folders of scripts
// without running them. Start records the error count, runs the file and keeps its result as a
// task or a status; the caller then waits for Done before asking ExitStatus, which compares the
// count again. CheckLuaScripts shares only the file reading with that path.
bool ReadFile(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) { return false; }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return !in.bad();
}

}  // namespace

bool LuaScriptRun::Start(const std::filesystem::path& file, const std::vector<std::string>& args) {
  eng::lua::LuaHost& host = LuaManager::Inst()->Host();
  // Taken before the first step that can fail, so an error raised later by the started task counts
  // too.
  errors_before_ = host.ErrorCount();
  std::string text;
  if (std::error_code ec; !std::filesystem::is_regular_file(file, ec) || !ReadFile(file, text)) {
    host.ReportError(file.string(), "cannot read the script file", {});
    failed_ = true;
    return false;
  }
  lua_State* L = host.L();
  lua_createtable(L, static_cast<int>(args.size()), 1);
  lua_pushstring(L, file.string().c_str());
  // Index 0 lies outside the array part, which is why the table was created with one extra hash
  // slot.
  lua_rawseti(L, -2, 0);
  for (std::size_t i = 0; i < args.size(); ++i) {
    lua_pushstring(L, args[i].c_str());
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  lua_setglobal(L, "arg");
  // Measured after lua_setglobal has popped the arg table, so restoring it later drops just the
  // script's result, whatever its type.
  const int top = lua_gettop(L);
  if (!host.RunString(text, file.string(), 1)) {
    failed_ = true;
    return false;
  }
  if (lua_type(L, -1) == LUA_TFUNCTION) {
    task_ = GlobalHelper::StartCoroutine(eng::lua::MakeLuaTask(L, -1, 0));
  } else if (lua_type(L, -1) == LUA_TNUMBER) {
    // A script returning 3 gives status 3; any other non-function result leaves it at 0.
    status_ = static_cast<int>(lua_tointeger(L, -1));
  }
  lua_settop(L, top);
  return true;
}

bool LuaScriptRun::Done() const {
  if (task_.IsNull()) { return true; }
  const eng::RoutineRunner* runner = CoroutineManager::Inst()->runner();
  // Without a runner nothing can advance the task, so it counts as ended.
  return runner == nullptr || !runner->IsRunning(task_);
}

int LuaScriptRun::ExitStatus() const {
  // Errors outrank the script's own number: returning 0 after a logged error still gives 1.
  if (failed_ || LuaManager::Inst()->Host().ErrorCount() != errors_before_) { return 1; }
  return status_;
}

int CheckLuaScripts(const std::filesystem::path& dir, std::ostream& out) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    out << dir.string() << ": not a folder\n";
    return 1;
  }
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".lua") { files.push_back(it->path()); }
  }
  // Directory iteration has no specified order; sorting keeps the report the same between runs.
  std::sort(files.begin(), files.end());
  int broken = 0;
  for (const auto& file : files) {
    const std::string name = file.lexically_normal().string();
    std::string text;
    std::string error;
    if (!ReadFile(file, text)) {
      error = name + ":0: cannot read the file";
    } else {
      error = eng::lua::LuaHost::CheckSyntax(text, name);
    }
    if (!error.empty()) {
      out << error << "\n";
      ++broken;
    }
  }
  out << files.size() << " scripts checked, " << broken << " with errors\n";
  return broken == 0 ? 0 : 1;
}

}  // namespace game
