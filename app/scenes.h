// The scenes the parapet executable can start on: "Game" (the client's own start-up),
// "VersionTest" (the hot update's test screen) and "NetTest" (the network test screen), the
// test screens without the client's start-up.
#pragma once

#include <string>

namespace parapet {

inline constexpr const char* kDefaultScene = "Game";

// Registers every scene by name. Idempotent.
void RegisterAppScenes();
// Registers the scenes and loads name, then installs the network test screen hidden (F3);
// false, with the known names on stderr, when unknown.
bool StartFirstScene(const std::string& name);

}  // namespace parapet
