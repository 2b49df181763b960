// The small interfaces of battle records, controllers and states: the record's scene object,
// its unique id, its death flag, the actor's animation controller, and the marker of states.
#pragma once

namespace eng {
class Animator;
class GameObject;
}  // namespace eng

namespace game {

class IGetSelfGo {
 public:
  virtual ~IGetSelfGo() = default;
  // Not owned: pooled objects belong to their pool. Null before the model arrives or once gone.
  virtual eng::GameObject* GetSelfGo() const = 0;
};

class IWithUniqueId {
 public:
  virtual ~IWithUniqueId() = default;
  virtual int GetUniqueId() const = 0;
};

class IDeath {
 public:
  virtual ~IDeath() = default;
  virtual bool GetIsDeath() const = 0;
};

class INpcController {
 public:
  virtual ~INpcController() = default;
  // The animation controller of the actor's model; null when it has none (yet).
  virtual eng::Animator* GetCurController() = 0;
};

class INpcState {
 public:
  virtual ~INpcState() = default;
};

}  // namespace game
