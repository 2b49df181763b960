// Message argument lists: storage growth and the error texts of a failed typed read.
#include "client/core/msg_args.h"

#include "client/diagnostics/type_name.h"

namespace game {

void MsgArgs::Push(std::any value) {
  if (count_ < kInline) {
    inline_[count_++] = std::move(value);
    return;
  }
  // The fourth value moves the three inline ones across first, because operator[] reads spill_
  // alone once count_ exceeds kInline. Later values go straight to spill_.
  if (count_ == kInline) {
    spill_.reserve(kInline + 1);
    for (auto& a : inline_) {
      spill_.push_back(std::move(a));
      a.reset();
    }
  }
  spill_.push_back(std::move(value));
  ++count_;
}

namespace {
// The index counts from 0. Get passes an empty id, which leaves out the "of '...'" part.
std::string Where(std::string_view msg_id, std::size_t i) {
  std::string text = "message argument " + std::to_string(i);
  if (!msg_id.empty()) { text += " of '" + std::string(msg_id) + "'"; }
  return text;
}
}  // namespace

void MsgArgs::ThrowMissing(std::string_view msg_id, std::size_t i) const {
  throw MsgArgError(Where(msg_id, i) + ": missing (the list holds " + std::to_string(count_) + ")");
}

void MsgArgs::ThrowMismatch(std::string_view msg_id, std::size_t i, const std::type_info& expected,
                            const std::type_info& actual) {
  // An empty std::any reports typeid(void) as its type, so that case is worded as an empty value.
  throw MsgArgError(Where(msg_id, i) + ": expected " + MsgTypeName(expected) + " but got " +
                    (actual == typeid(void) ? std::string("an empty value") : MsgTypeName(actual)));
}

}  // namespace game
