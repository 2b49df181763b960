// The world: the store of every scene object, the per-frame component dispatch and the
// deferred destroy queue. Slots are reused with a bumped generation, so stale handles
// resolve to null. Objects marked with DontDestroyOnLoad survive UnloadScene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace eng {

class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();  // destroys every object at once (OnDisable, OnDestroy)

  GameObject* Create(std::string name = "GameObject");
  GameObject* Resolve(ObjectId id) const;
  void Destroy(GameObject* obj);            // deferred to FlushDestroyed
  void DestroyComponent(Component* comp);   // deferred to FlushDestroyed
  void DontDestroyOnLoad(GameObject* obj);  // roots only; a child's root is kept instead

  // Destroys every root not kept across loads (deferred like Destroy).
  void UnloadScene();

  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  GameObject* FindByName(std::string_view name) const;
  std::vector<GameObject*> Roots() const;
  size_t ObjectCount() const { return live_count_; }

  // [SECTION] frame dispatch, called by the engine's frame loop
  void RunStarts();  // Start for every enabled component that has not started yet
  void RunUpdate();
  void RunFixedUpdate();
  void RunLateUpdate();
  void BroadcastApplicationPause(bool paused);
  void BroadcastApplicationQuit();
  // Runs OnDisable/OnDestroy for everything queued and frees the slots.
  void FlushDestroyed();
  // Destroys every object now, kept ones included (OnDisable, OnDestroy). The engine calls it
  // while it is still current, so hooks may use it.
  void Clear();

  // Calls fn on each live component in creation order; exceptions are caught and logged.
  void ForEachComponent(const std::function<void(Component*)>& fn, bool only_active = true);

  // Serials come from one process-wide counter, so they never repeat across worlds.
  static uint64_t NextSerial();

 private:
  friend class GameObject;
  struct Slot {
    std::unique_ptr<GameObject> object;
    uint32_t generation = 1;
  };
  struct QueuedComponent {
    ObjectId owner;
    uint64_t serial;
  };
  // One component on a per-frame hook's dispatch list, ordered as the objects were made and
  // then as the components were attached (the order every visit uses).
  struct HookEntry {
    ObjectId owner;
    uint64_t object_serial;
    uint64_t serial;
    Component* component;  // valid while owner resolves and the entry is listed
  };
  static constexpr size_t kFrameHookCount = 3;  // Update, FixedUpdate, LateUpdate
  // Puts a newly attached component on the lists of the hooks its class overrides; while a
  // visit runs it waits in pending_hook_entries_, so the lists never change under a visit.
  void ListComponent(GameObject* owner, Component* comp);
  void MergePendingHookEntries();
  void InsertHookEntry(size_t list, const HookEntry& entry);  // at its place in the order
  void UnlistComponent(uint64_t serial);
  void UnlistFreedObjects();
  // Visits one frame hook's list; each call runs behind the hook boundary.
  template <class Fn>
  void VisitFrameHook(size_t list, const char* hook, Fn&& fn);
  void DestroyNow(GameObject* obj);
  void FreeSubtree(GameObject* obj);
  // Visits components of live objects in creation order, skipping those made after the visit
  // began; each call runs behind the hook boundary.
  template <class Pred, class Fn>
  void Visit(const char* hook, Pred&& pred, Fn&& fn);
  void RunDestroyHooks(const std::vector<GameObject*>& objects);

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<ObjectId> order_;  // creation order, compacted on flush
  std::vector<ObjectId> destroy_queue_;
  std::vector<QueuedComponent> component_destroy_queue_;
  size_t live_count_ = 0;
  bool flushing_ = false;  // a flush or Clear is running; nested calls return at once
  int visit_depth_ = 0;    // component hooks are being dispatched
  // An OnEnable was delivered since the last Start pass began, so some component may wait
  // for its Start; while false, RunStarts visits nothing.
  bool starts_pending_ = false;
  std::array<std::vector<HookEntry>, kFrameHookCount> hook_lists_;
  std::vector<std::pair<size_t, HookEntry>> pending_hook_entries_;
  bool freed_since_unlist_ = false;  // an object was freed: its entries are still listed
};

}  // namespace eng
