// The object store and the per-frame component dispatch. Slots are reused with a bumped
// generation so stale handles read null; destroys are queued and flushed at the end of the
// frame (OnDisable, then OnDestroy, then the slots are freed, children with their parent).
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/core/hook_call.h"
#include "engine/log/log.h"

namespace eng {

namespace {

// Chains of hooks that keep destroying or creating objects end after this many rounds in one
// flush; whatever is still queued waits for the next frame.
constexpr int kMaxFlushRounds = 64;

void CollectPreOrder(GameObject* obj, std::vector<GameObject*>& out) {
  out.push_back(obj);
  for (Transform* child : obj->transform().children()) { CollectPreOrder(child->gameObject(), out); }
}

// Marks a component walk in progress for its whole scope, also when a hook throws: destroys
// queued meanwhile wait for the flush instead of freeing what the walk still reads.
class VisitScope {
 public:
  explicit VisitScope(int& depth) : depth_(depth) { ++depth_; }
  ~VisitScope() { --depth_; }
  VisitScope(const VisitScope&) = delete;
  VisitScope& operator=(const VisitScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

World::World() = default;

uint64_t World::NextSerial() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

World::~World() { Clear(); }

GameObject* World::Create(std::string name) {
  uint32_t index = 0;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  const ObjectId id{index, slot.generation};
  slot.object = std::make_unique<GameObject>(this, id, std::move(name));
  slot.object->serial_ = NextSerial();
  order_.push_back(id);
  ++live_count_;
  return slot.object.get();
}

GameObject* World::Resolve(ObjectId id) const {
  if (id.IsNull() || id.index >= slots_.size()) { return nullptr; }
  const Slot& slot = slots_[id.index];
  return slot.generation == id.generation ? slot.object.get() : nullptr;
}

void World::Destroy(GameObject* obj) {
  if (obj == nullptr || obj->destroy_queued_) { return; }
  if (obj->world_ != this) {
    log::Error("World.Destroy: \"" + obj->name() + "\" belongs to another world; not destroyed");
    return;
  }
  // The whole subtree reads as destroyed at once; each object stays queued even if it is
  // moved out from under its parent before the flush.
  std::vector<GameObject*> subtree;
  CollectPreOrder(obj, subtree);
  for (GameObject* o : subtree) {
    if (o->destroy_queued_) { continue; }
    o->destroy_queued_ = true;
    destroy_queue_.push_back(o->id_);
  }
}

void World::DestroyComponent(Component* comp) {
  if (comp == nullptr || comp->owner_ == nullptr || comp->destroyed_) { return; }
  if (comp->owner_->world_ != this) { return; }
  comp->destroyed_ = true;
  component_destroy_queue_.push_back({comp->owner_->id_, comp->serial_});
}

void World::DontDestroyOnLoad(GameObject* obj) {
  if (obj == nullptr) { return; }
  obj->transform().root()->gameObject()->keep_across_loads_ = true;
}

void World::UnloadScene() {
  for (GameObject* root : Roots()) {
    if (!root->keep_across_loads_) { Destroy(root); }
  }
}

// [SECTION] queries

GameObject* World::FindWithTag(std::string_view tag) const {
  for (ObjectId id : order_) {
    GameObject* obj = Resolve(id);
    if (obj != nullptr && !obj->destroy_queued_ && obj->tag_ == tag && obj->activeInHierarchy()) {
      return obj;
    }
  }
  return nullptr;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (ObjectId id : order_) {
    GameObject* obj = Resolve(id);
    if (obj != nullptr && !obj->destroy_queued_ && obj->tag_ == tag && obj->activeInHierarchy()) {
      out.push_back(obj);
    }
  }
  return out;
}

GameObject* World::FindByName(std::string_view name) const {
  if (name.empty()) { return nullptr; }
  if (name.find('/') != std::string_view::npos) {
    // "root/child/...": a root by the first name, then the path below it.
    if (name.front() == '/') { name.remove_prefix(1); }
    const size_t slash = name.find('/');
    const std::string_view root_name = name.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    for (GameObject* root : Roots()) {
      if (root->name_ != root_name || !root->active_self_) { continue; }
      if (rest.empty()) { return slash == std::string_view::npos ? root : nullptr; }
      if (Transform* t = root->transform_.Find(rest); t != nullptr && t->gameObject()->activeInHierarchy()) {
        return t->gameObject();
      }
    }
    return nullptr;
  }
  for (ObjectId id : order_) {
    GameObject* obj = Resolve(id);
    if (obj != nullptr && !obj->destroy_queued_ && obj->name_ == name && obj->activeInHierarchy()) {
      return obj;
    }
  }
  return nullptr;
}

std::vector<GameObject*> World::Roots() const {
  std::vector<GameObject*> out;
  for (ObjectId id : order_) {
    GameObject* obj = Resolve(id);
    if (obj != nullptr && !obj->destroy_queued_ && obj->transform_.parent() == nullptr) {
      out.push_back(obj);
    }
  }
  return out;
}

// [SECTION] frame dispatch

template <class Pred, class Fn>
void World::Visit(const char* hook, Pred&& pred, Fn&& fn) {
  const uint64_t last_serial = NextSerial();  // made during this visit: next pass
  const size_t count = order_.size();
  const VisitScope visiting(visit_depth_);
  for (size_t i = 0; i < count; ++i) {
    GameObject* obj = Resolve(order_[i]);
    if (obj == nullptr) { continue; }
    for (size_t k = 0; k < obj->components_.size(); ++k) {
      // Re-read each time: a hook may deactivate or destroy its own object.
      if (obj->destroy_queued_ || obj->dying_ || !obj->activeInHierarchy()) { break; }
      Component* comp = obj->components_[k].get();
      if (comp->serial_ > last_serial || comp->destroyed_ || !comp->enabled_ || !pred(comp)) { continue; }
      detail::CallHook(comp, hook, [&] { fn(comp); });
    }
  }
}

void World::RunStarts() {
  if (!starts_pending_) { return; }
  starts_pending_ = false;  // an OnEnable during this pass sets it again for the next
  Visit(
      "Start", [](Component* c) { return !c->started_ && c->enable_called_; },
      [](Component* c) {
        c->started_ = true;
        c->Start();
      });
}

// [SECTION] per-frame hook lists

namespace {
constexpr std::array<uint8_t, 3> kListHooks = {kHookUpdate, kHookFixedUpdate, kHookLateUpdate};
constexpr size_t kUpdateList = 0;
constexpr size_t kFixedUpdateList = 1;
constexpr size_t kLateUpdateList = 2;
}  // namespace

void World::InsertHookEntry(size_t list, const HookEntry& entry) {
  auto& entries = hook_lists_[list];
  const auto before = [](const HookEntry& a, const HookEntry& b) {
    return a.object_serial != b.object_serial ? a.object_serial < b.object_serial : a.serial < b.serial;
  };
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, before), entry);
}

void World::ListComponent(GameObject* owner, Component* comp) {
  for (size_t list = 0; list < kFrameHookCount; ++list) {
    if ((comp->frameHooks() & kListHooks[list]) == 0) { continue; }
    const HookEntry entry{owner->id_, owner->serial_, comp->serial_, comp};
    if (visit_depth_ > 0) {
      pending_hook_entries_.emplace_back(list, entry);
    } else {
      InsertHookEntry(list, entry);
    }
  }
}

void World::MergePendingHookEntries() {
  if (visit_depth_ > 0) { return; }
  // Removed components and freed objects have already left the pending list (UnlistComponent,
  // UnlistFreedObjects), and no hook runs while merging.
  for (const auto& [list, entry] : pending_hook_entries_) { InsertHookEntry(list, entry); }
  pending_hook_entries_.clear();
}

void World::UnlistComponent(uint64_t serial) {
  for (auto& entries : hook_lists_) {
    std::erase_if(entries, [serial](const HookEntry& e) { return e.serial == serial; });
  }
  std::erase_if(pending_hook_entries_, [serial](const auto& p) { return p.second.serial == serial; });
}

void World::UnlistFreedObjects() {
  if (!freed_since_unlist_) { return; }
  freed_since_unlist_ = false;
  for (auto& entries : hook_lists_) {
    std::erase_if(entries, [this](const HookEntry& e) { return Resolve(e.owner) == nullptr; });
  }
  std::erase_if(pending_hook_entries_, [this](const auto& p) { return Resolve(p.second.owner) == nullptr; });
}

template <class Fn>
void World::VisitFrameHook(size_t list, const char* hook, Fn&& fn) {
  MergePendingHookEntries();
  const uint64_t last_serial = NextSerial();  // made during this visit: next pass
  const VisitScope visiting(visit_depth_);
  // Entries are neither added (they wait as pending) nor removed (flushes wait) meanwhile.
  const std::vector<HookEntry>& entries = hook_lists_[list];
  const size_t count = entries.size();
  for (size_t i = 0; i < count; ++i) {
    const HookEntry& entry = entries[i];
    GameObject* obj = Resolve(entry.owner);
    // Re-read each time: a hook may deactivate or destroy its own object or another.
    if (obj == nullptr || obj->destroy_queued_ || obj->dying_ || !obj->activeInHierarchy()) { continue; }
    Component* comp = entry.component;
    if (comp->serial_ > last_serial || comp->destroyed_ || !comp->enabled_ || !comp->started_) { continue; }
    detail::CallHook(comp, hook, [&] { fn(comp); });
  }
}

void World::RunUpdate() {
  VisitFrameHook(kUpdateList, "Update", [](Component* c) { c->Update(); });
}

void World::RunFixedUpdate() {
  VisitFrameHook(kFixedUpdateList, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
}

void World::RunLateUpdate() {
  VisitFrameHook(kLateUpdateList, "LateUpdate", [](Component* c) { c->LateUpdate(); });
}

void World::BroadcastApplicationPause(bool paused) {
  Visit(
      "OnApplicationPause", [](Component* c) { return c->enable_called_; },
      [paused](Component* c) { c->OnApplicationPause(paused); });
}

void World::BroadcastApplicationQuit() {
  Visit(
      "OnApplicationQuit", [](Component* c) { return c->enable_called_; },
      [](Component* c) { c->OnApplicationQuit(); });
}

void World::ForEachComponent(const std::function<void(Component*)>& fn, bool only_active) {
  if (only_active) {
    Visit(
        "callback", [](Component* c) { return c->enable_called_; }, fn);
    return;
  }
  const uint64_t last_serial = NextSerial();
  const size_t count = order_.size();
  const VisitScope visiting(visit_depth_);
  for (size_t i = 0; i < count; ++i) {
    GameObject* obj = Resolve(order_[i]);
    if (obj == nullptr) { continue; }
    for (size_t k = 0; k < obj->components_.size(); ++k) {
      Component* comp = obj->components_[k].get();
      if (comp->serial_ > last_serial || comp->destroyed_ || obj->dying_) { continue; }
      detail::CallHook(comp, "callback", [&] { fn(comp); });
    }
  }
}

// [SECTION] destruction

void World::RunDestroyHooks(const std::vector<GameObject*>& objects) {
  for (GameObject* o : objects) {
    o->destroy_queued_ = true;
    o->dying_ = true;
  }
  // Every OnDisable of the subtree first, then every OnDestroy, parents before children.
  for (GameObject* o : objects) {
    for (size_t k = 0; k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (!c->enable_called_) { continue; }
      c->enable_called_ = false;
      detail::CallHook(c, "OnDisable", [c] { c->OnDisable(); });
    }
  }
  for (GameObject* o : objects) {
    for (size_t k = 0; k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (c->destroy_delivered_) { continue; }
      c->destroy_delivered_ = true;
      c->destroyed_ = true;
      // A component whose Awake never ran gets no OnDestroy either.
      if (c->awoken_) {
        detail::CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
      }
    }
  }
}

void World::DestroyNow(GameObject* obj) {
  // Hooks may attach new children while they run; those get their hooks in a further round.
  std::vector<GameObject*> done;
  for (int round = 0; round < kMaxFlushRounds; ++round) {
    std::vector<GameObject*> subtree;
    CollectPreOrder(obj, subtree);
    std::vector<GameObject*> fresh;
    for (GameObject* o : subtree) {
      if (std::find(done.begin(), done.end(), o) == done.end()) { fresh.push_back(o); }
    }
    if (fresh.empty()) { break; }
    RunDestroyHooks(fresh);
    done.insert(done.end(), fresh.begin(), fresh.end());
  }
  FreeSubtree(obj);
}

void World::FreeSubtree(GameObject* obj) {
  while (!obj->transform_.children().empty()) {
    FreeSubtree(obj->transform_.children().back()->gameObject());
  }
  obj->transform_.DetachFromParent();
  Slot& slot = slots_[obj->id_.index];
  std::unique_ptr<GameObject> doomed = std::move(slot.object);
  if (++slot.generation == 0) {
    slot.generation = 1;  // 0 never names a live object
  }
  free_.push_back(obj->id_.index);
  --live_count_;
  freed_since_unlist_ = true;
  doomed.reset();  // component destructors run with the slot already reading null
}

void World::FlushDestroyed() {
  // Never while hooks run: the object whose hook called it would be freed under it.
  if (flushing_ || visit_depth_ > 0) { return; }
  flushing_ = true;
  for (int round = 0; round < kMaxFlushRounds; ++round) {
    if (component_destroy_queue_.empty() && destroy_queue_.empty()) { break; }
    // Single components first: their object may be queued as well.
    std::vector<QueuedComponent> comps;
    comps.swap(component_destroy_queue_);
    for (const QueuedComponent& q : comps) {
      GameObject* owner = Resolve(q.owner);
      if (owner == nullptr) { continue; }
      auto it = std::find_if(owner->components_.begin(), owner->components_.end(),
                             [&](const auto& c) { return c->serial_ == q.serial; });
      if (it == owner->components_.end()) { continue; }
      Component* c = it->get();
      if (c->enable_called_) {
        c->enable_called_ = false;
        detail::CallHook(c, "OnDisable", [c] { c->OnDisable(); });
      }
      if (!c->destroy_delivered_) {
        c->destroy_delivered_ = true;
        if (c->awoken_) {
          detail::CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
      }
      // The hooks may have added components: find it again before erasing.
      auto& list = owner->components_;
      auto again =
          std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->serial_ == q.serial; });
      if (again != list.end()) {
        std::unique_ptr<Component> doomed = std::move(*again);
        list.erase(again);
        UnlistComponent(q.serial);
        doomed.reset();
      }
    }
    std::vector<ObjectId> objects;
    objects.swap(destroy_queue_);
    for (ObjectId id : objects) {
      if (GameObject* obj = Resolve(id)) { DestroyNow(obj); }
    }
  }
  std::erase_if(order_, [this](ObjectId id) { return Resolve(id) == nullptr; });
  UnlistFreedObjects();
  MergePendingHookEntries();
  flushing_ = false;
}

void World::Clear() {
  if (flushing_) { return; }
  flushing_ = true;
  for (int round = 0; round < kMaxFlushRounds && live_count_ > 0; ++round) {
    std::vector<ObjectId> roots;
    for (ObjectId id : order_) {
      GameObject* obj = Resolve(id);
      if (obj != nullptr && obj->transform_.parent() == nullptr) { roots.push_back(id); }
    }
    for (ObjectId id : roots) {
      if (GameObject* obj = Resolve(id)) { DestroyNow(obj); }
    }
  }
  // Hooks that kept creating objects: free the rest without further hooks.
  const size_t slot_count = slots_.size();  // objects their destructors make go with ~World
  for (size_t i = 0; i < slot_count; ++i) {
    if (slots_[i].object != nullptr) {
      GameObject* root = slots_[i].object->transform_.root()->gameObject();
      root->dying_ = true;
      FreeSubtree(root);
    }
  }
  order_.clear();
  destroy_queue_.clear();
  component_destroy_queue_.clear();
  for (auto& entries : hook_lists_) { entries.clear(); }
  pending_hook_entries_.clear();
  flushing_ = false;
}

}  // namespace eng
