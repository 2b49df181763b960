// Registers every component kind that prefabs may name: the engine's physics, render and
// animation components and the client's own. Called once from the client's start-up, before
// any prefab is loaded; calling it again changes nothing.
#pragma once

namespace game {

void RegisterComponentKinds();

}  // namespace game
