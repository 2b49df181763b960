// The message bus's registration, notification, request and removal. Records come from a
// last-in first-out pool; a notification walks a copy of the id's list kept in a per-depth
// scratch vector, so steady-state notifications allocate nothing.
#include "client/core/msg_center.h"

#include <algorithm>
#include <cctype>

#include "client/core/type_name.h"
#include "client/diagnostics/log_w.h"

namespace game {

// [SECTION] Owner and record text

std::string Owner::ClassName() const { return ShortClassName(*type); }

std::string MsgObserver::ToString() const {
  if (!Handler) return {};
  std::string fn = Handler.name.empty() ? MsgTypeName(*Handler.signature) : Handler.name;
  return Target.ClassName() + ":" + fn;
}

// [SECTION] Center

MsgCenter::MsgCenter() {
  dictObserver.reserve(kIdRoom);
  scratch_.emplace_back().reserve(16);
}

MsgCenter::~MsgCenter() = default;

const MsgArgs& MsgCenter::EmptyArgs() {
  static const MsgArgs empty;
  return empty;
}

void MsgCenter::MsgDisposable::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  MsgCenter::R(msgId_, owner_);
}

MsgObserver* MsgCenter::TakeRecord() {
  if (poolMsgObserver.empty()) {
    records_.push_back(std::make_unique<MsgObserver>());
    return records_.back().get();
  }
  MsgObserver* record = poolMsgObserver.back();
  poolMsgObserver.pop_back();
  return record;
}

void MsgCenter::GiveBack(MsgObserver* record) {
  // The handler being released may be the one running right now: keep its call alive until
  // the outermost notification ends.
  if (depth_ > 0 && record->Handler.call) {
    retired_.push_back(std::move(record->Handler.call));
  }
  record->Handler = MsgHandler{};
  record->Target = Owner{};
  ++record->generation;
  poolMsgObserver.push_back(record);
}

void MsgCenter::Add(std::string_view id, Owner owner, MsgHandler handler) {
  auto it = dictObserver.find(id);
  if (it != dictObserver.end()) {
    for (const MsgObserver* record : it->second) {
      if (record->Handler && record->Handler.id == handler.id) {
        LogW::Error("Re!!add Add Observer id:{0}", id);
        return;
      }
    }
  } else {
    it = dictObserver.emplace(std::string(id), ObserverList{}).first;
  }
  MsgObserver* record = TakeRecord();
  ++record->generation;
  record->Handler = std::move(handler);
  record->Target = owner;
  it->second.push_back(record);
}

std::vector<MsgCenter::Snapshot>& MsgCenter::ScratchFor(std::size_t depth) {
  while (scratch_.size() <= depth) scratch_.emplace_back();
  return scratch_[depth];
}

namespace {
// Keeps the nesting depth right even when a handler throws; frees released calls at the end.
class DepthScope {
 public:
  DepthScope(std::size_t& depth, std::vector<std::unique_ptr<MsgCallable>>& retired)
      : depth_(depth), retired_(retired) {
    ++depth_;
  }
  ~DepthScope() {
    if (--depth_ == 0 && !retired_.empty()) retired_.clear();
  }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  std::size_t& depth_;
  std::vector<std::unique_ptr<MsgCallable>>& retired_;
};

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}
}  // namespace

void MsgCenter::Notify(std::string_view id, const MsgArgs& args) {
  auto it = dictObserver.find(id);
  if (it == dictObserver.end()) return;
  std::vector<Snapshot>& copy = ScratchFor(depth_);
  copy.clear();
  for (MsgObserver* record : it->second) copy.push_back({record, record->generation});
  DepthScope scope(depth_, retired_);
  const int count = static_cast<int>(args.size());
  for (std::size_t i = copy.size(); i-- > 0;) {
    const Snapshot& s = copy[i];
    MsgObserver* record = s.record;
    // Removed (and maybe reused) since the copy was taken: not part of this notification.
    if (record->generation != s.generation || !record->Handler) continue;
    if (record->Handler.paramCount != count) {
      LogW::Error("MSG handler params Error:{0}", id);
      return;
    }
    record->Handler.call->Call(id, args, nullptr);
  }
}

bool MsgCenter::Getify(std::string_view id, const MsgArgs& args, bool args_given, std::any& answer) {
  auto it = dictObserver.find(id);
  if (it == dictObserver.end()) return false;
  const ObserverList& list = it->second;
  // Only the newest callable record is asked, so no copy of the whole list is needed.
  MsgObserver* record = nullptr;
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i]->Handler) {
      record = list[i];
      break;
    }
  }
  if (record == nullptr) return false;
  if (record->Handler.paramCount != static_cast<int>(args.size())) {
    if (args_given) {
      LogW::Error("MSG handler params Error:{0}", Upper(id));
    } else {
      LogW::Error("MSG handler params Error:{0}", id);
    }
    return false;
  }
  DepthScope scope(depth_, retired_);
  record->Handler.call->Call(id, args, &answer);
  return true;
}

void MsgCenter::EraseIfEmpty(std::string_view id) {
  auto it = dictObserver.find(id);
  if (it != dictObserver.end() && it->second.empty()) dictObserver.erase(it);
}

void MsgCenter::Remove(std::string_view id, Owner owner) {
  auto it = dictObserver.find(id);
  if (it == dictObserver.end()) return;
  ObserverList& list = it->second;
  auto keep_end = std::stable_partition(list.begin(), list.end(),
                                        [&](const MsgObserver* r) { return !(r->Target == owner); });
  std::vector<MsgObserver*> gone(keep_end, list.end());
  list.erase(keep_end, list.end());
  for (MsgObserver* record : gone) GiveBack(record);
  if (list.empty()) dictObserver.erase(it);
}

void MsgCenter::Remove(std::string_view id, Owner owner, const CallbackId& handler) {
  auto it = dictObserver.find(id);
  if (it == dictObserver.end()) return;
  ObserverList& list = it->second;
  for (auto r = list.begin(); r != list.end(); ++r) {
    if ((*r)->Target == owner && (*r)->Handler.id == handler) {
      MsgObserver* record = *r;
      list.erase(r);
      GiveBack(record);
      break;
    }
  }
  if (list.empty()) dictObserver.erase(it);
}

std::size_t MsgCenter::ObserverCount(std::string_view id) const {
  auto it = dictObserver.find(id);
  return it == dictObserver.end() ? 0 : it->second.size();
}

std::size_t MsgCenter::ObserverCount(std::string_view id, Owner owner) const {
  auto it = dictObserver.find(id);
  if (it == dictObserver.end()) return 0;
  return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(),
                                                [&](const MsgObserver* r) { return r->Target == owner; }));
}

std::vector<std::string> MsgCenter::Describe(std::string_view id) const {
  std::vector<std::string> out;
  auto it = dictObserver.find(id);
  if (it == dictObserver.end()) return out;
  for (const MsgObserver* r : it->second) out.push_back(r->ToString());
  return out;
}

void MsgCenter::ThrowBadAnswer(std::string_view id, const std::type_info& expected, const std::type_info& actual) {
  throw MsgArgError("answer to request '" + std::string(id) + "': expected " + MsgTypeName(expected) +
                    " but got " + (actual == typeid(void) ? std::string("an empty answer") : MsgTypeName(actual)));
}

}  // namespace game
