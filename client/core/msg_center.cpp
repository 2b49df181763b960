// The message bus's registration, notification, request and removal. Records come from a
// last-in first-out pool; a notification walks a copy of the id's list kept in a per-depth
// scratch vector, so steady-state notifications allocate nothing.
#include "client/core/msg_center.h"

#include <algorithm>
#include <cctype>

#include "client/core/owner_watch.h"
#include "client/diagnostics/log_w.h"
#include "client/diagnostics/type_name.h"

namespace game {

// [SECTION] Owner and record text

std::string Owner::ClassName() const { return ShortClassName(*type); }

std::string MsgObserver::ToString() const {
  if (!Handler) { return {}; }
  std::string fn = Handler.name.empty() ? MsgTypeName(*Handler.signature) : Handler.name;
  return Target.ClassName() + ":" + fn;
}

// [SECTION] Center

MsgCenter::MsgCenter() {
  dictObserver.reserve(kIdRoom);
  if constexpr (owner_watch::kEnabled) {
    owner_watch::AddRegistry(this, "MsgCenter",
                             [this](std::uintptr_t owner) { return Registrations(owner); });
  }
}

MsgCenter::~MsgCenter() {
  if constexpr (owner_watch::kEnabled) {
    owner_watch::RemoveRegistry(this);
    // At teardown every owner should have removed what it registered; what is left names the
    // owners that forgot (their handlers would have been called after they went).
    const std::vector<std::string> left = Registrations(std::nullopt);
    if (!left.empty()) {
      std::string text;
      for (const std::string& one : left) { text += (text.empty() ? "" : ", ") + one; }
      LogW::Error("MsgCenter: still registered at teardown: {0}", text);
    }
  }
}

std::vector<std::string> MsgCenter::Registrations(std::optional<std::uintptr_t> owner) const {
  std::vector<std::string> out;
  dictObserver.ForEach([&](const std::string& id, const ObserverList& list) {
    for (const Item& item : list) {
      if (item.call == nullptr) { continue; }
      if (owner && reinterpret_cast<std::uintptr_t>(item.record->Target.ptr) != *owner) { continue; }
      out.push_back("'" + id + "' " + item.record->ToString());
    }
  });
  std::sort(out.begin(), out.end());
  return out;
}

const MsgArgs& MsgCenter::EmptyArgs() {
  static const MsgArgs empty;
  return empty;
}

void MsgCenter::MsgDisposable::Dispose() {
  if (disposed_) { return; }
  disposed_ = true;
  MsgCenter::R(msgId_, owner_);
}

MsgObserver* MsgCenter::TakeRecord() {
  if (poolMsgObserver.empty()) {
    records_.push_back(std::make_unique<MsgObserver>());
    // Giving back never allocates (it may run at the end of a call, while unwinding).
    poolMsgObserver.reserve(records_.size());
    return records_.back().get();
  }
  MsgObserver* record = poolMsgObserver.back();
  poolMsgObserver.pop_back();
  return record;
}

void MsgCenter::GiveBack(MsgObserver* record) {
  record->Handler = MsgHandler{};
  record->Target = Owner{};
  poolMsgObserver.push_back(record);
}

// Keeps the call depth right even when a handler throws; the outermost end compacts lists.
class MsgCallScope {
 public:
  explicit MsgCallScope(MsgCenter& center) : center_(center) { ++center_.depth_; }
  ~MsgCallScope() {
    if (--center_.depth_ == 0 && (!center_.retired_.empty() || !center_.pendingCompaction_.empty())) {
      center_.EndOfOutermostCall();
    }
  }
  MsgCallScope(const MsgCallScope&) = delete;
  MsgCallScope& operator=(const MsgCallScope&) = delete;

 private:
  MsgCenter& center_;
};

void MsgCenter::EndOfOutermostCall() {
  if (!retired_.empty()) { retired_.clear(); }
  if (pendingCompaction_.empty()) { return; }
  std::vector<std::string> ids = std::move(pendingCompaction_);
  pendingCompaction_.clear();
  for (const std::string& id : ids) {
    ObserverList* list = dictObserver.Find(id);
    if (list == nullptr) { continue; }
    std::erase_if(*list, [this](const Item& item) {
      if (item.call != nullptr) { return false; }
      GiveBack(item.record);
      return true;
    });
    if (list->empty()) { dictObserver.Erase(id); }
  }
}

void MsgCenter::Add(std::string_view id, Owner owner, MsgHandler handler) {
  if (const ObserverList* existing = dictObserver.Find(id)) {
    for (const Item& item : *existing) {
      if (item.call != nullptr && item.record->Handler.id == handler.id) {
        LogW::Error("Re!!add Add Observer id:{0}", id);
        return;
      }
    }
  }
  ObserverList& list = dictObserver.FindOrAdd(id);
  MsgObserver* record = TakeRecord();
  record->Handler = std::move(handler);
  record->Target = owner;
  MsgCallable* call = record->Handler.call.get();
  list.push_back({record, call, call->invoker(), record->Handler.paramCount});
}

namespace {
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) { ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); }
  return out;
}
}  // namespace

void MsgCenter::Notify(std::string_view id, const MsgArgs& args) {
  const ObserverList* list = dictObserver.Find(id);
  if (list == nullptr) { return; }
  MsgCallScope scope(*this);
  const int count = static_cast<int>(args.size());
  // Newest first, over the items present now: items added meanwhile sit past the end, items
  // removed meanwhile are cleared in place. The list's address is stable during the call (no
  // id is erased before the outermost call ends); its buffer may move, so index afresh.
  for (std::size_t i = list->size(); i-- > 0;) {
    const Item& item = (*list)[i];
    MsgCallable* const call = item.call;
    if (call == nullptr) { continue; }
    if (item.paramCount != count) {
      LogParamCountError(id);
      return;
    }
    item.invoke(call, id, args, nullptr);  // item is not used after the call starts
  }
}

void MsgCenter::LogParamCountError(std::string_view id) { LogW::Error("MSG handler params Error:{0}", id); }

bool MsgCenter::Getify(std::string_view id, const MsgArgs& args, bool args_given, std::any& answer) {
  const ObserverList* list = dictObserver.Find(id);
  if (list == nullptr) { return false; }
  // Only the newest callable record is asked.
  const Item* newest = nullptr;
  for (std::size_t i = list->size(); i-- > 0;) {
    if ((*list)[i].call != nullptr) {
      newest = &(*list)[i];
      break;
    }
  }
  if (newest == nullptr) { return false; }
  if (newest->paramCount != static_cast<int>(args.size())) {
    if (args_given) {
      LogW::Error("MSG handler params Error:{0}", Upper(id));
    } else {
      LogW::Error("MSG handler params Error:{0}", id);
    }
    return false;
  }
  const Item item = *newest;
  MsgCallScope scope(*this);
  item.invoke(item.call, id, args, &answer);
  return true;
}

template <class Pred>
void MsgCenter::RemoveWhere(std::string_view id, Pred pred, bool first_only) {
  ObserverList* list = dictObserver.Find(id);
  if (list == nullptr) { return; }
  if (depth_ > 0) {
    // A call is running (maybe the handler being removed): clear in place, compact later.
    bool cleared = false;
    for (Item& item : *list) {
      if (item.call == nullptr || !pred(*item.record)) { continue; }
      retired_.push_back(std::move(item.record->Handler.call));
      item.record->Handler = MsgHandler{};
      item.record->Target = Owner{};
      item.call = nullptr;
      item.invoke = nullptr;
      cleared = true;
      if (first_only) { break; }
    }
    if (cleared) { pendingCompaction_.emplace_back(id); }
    return;
  }
  for (auto it = list->begin(); it != list->end();) {
    if (it->call != nullptr && pred(*it->record)) {
      GiveBack(it->record);
      it = list->erase(it);
      if (first_only) { break; }
    } else {
      ++it;
    }
  }
  if (list->empty()) { dictObserver.Erase(id); }
}

void MsgCenter::Remove(std::string_view id, Owner owner) {
  RemoveWhere(
      id, [owner](const MsgObserver& r) { return r.Target == owner; }, false);
}

void MsgCenter::Remove(std::string_view id, Owner owner, const CallbackId& handler) {
  RemoveWhere(
      id, [owner, &handler](const MsgObserver& r) { return r.Target == owner && r.Handler.id == handler; },
      true);
}

std::size_t MsgCenter::ObserverCount(std::string_view id) const {
  const ObserverList* list = dictObserver.Find(id);
  if (list == nullptr) { return 0; }
  return static_cast<std::size_t>(
      std::count_if(list->begin(), list->end(), [](const Item& item) { return item.call != nullptr; }));
}

std::size_t MsgCenter::ObserverCount(std::string_view id, Owner owner) const {
  const ObserverList* list = dictObserver.Find(id);
  if (list == nullptr) { return 0; }
  return static_cast<std::size_t>(std::count_if(list->begin(), list->end(), [&](const Item& item) {
    return item.call != nullptr && item.record->Target == owner;
  }));
}

std::vector<std::string> MsgCenter::Describe(std::string_view id) const {
  std::vector<std::string> out;
  const ObserverList* list = dictObserver.Find(id);
  if (list == nullptr) { return out; }
  for (const Item& item : *list) {
    if (item.call != nullptr) { out.push_back(item.record->ToString()); }
  }
  return out;
}

std::vector<std::string> MsgCenter::DescribeAll() const {
  std::vector<std::string> out;
  dictObserver.ForEach([&out](std::string_view id, const ObserverList& list) {
    for (const Item& item : list) {
      if (item.call != nullptr) { out.push_back(std::string(id) + " " + item.record->ToString()); }
    }
  });
  return out;
}

void MsgCenter::ThrowBadAnswer(std::string_view id, const std::type_info& expected,
                               const std::type_info& actual) {
  throw MsgArgError("answer to request '" + std::string(id) + "': expected " + MsgTypeName(expected) +
                    " but got " +
                    (actual == typeid(void) ? std::string("an empty answer") : MsgTypeName(actual)));
}

}  // namespace game
