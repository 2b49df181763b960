// Pooled alert content.
#include "client/ui/alert_common.h"

#include <utility>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"

namespace game {

ObjectPool<AlertCommon>& AlertCommon::alertCommonPool() {
  // A given-back content lets go of its callback (and whatever it captured).
  static ObjectPool<AlertCommon> pool({}, [](AlertCommon* c) { c->callback = nullptr; });
  return pool;
}

AlertCommon* AlertCommon::Create(std::string title, std::string content, Callback callback, int btnMask) {
  AlertCommon* alert = alertCommonPool().Get();
  alert->Reset(std::move(title), std::move(content), std::move(callback), btnMask);
  return alert;
}

AlertCommon* AlertCommon::Create(std::string title, std::string content, Callback callback) {
  return Create(std::move(title), std::move(content), std::move(callback), 3);
}

void AlertCommon::Reset(std::string title_in, std::string content_in, Callback callback_in, int mask) {
  title = std::move(title_in);
  content = std::move(content_in);
  callback = std::move(callback_in);
  btnMask = mask;
}

void AlertCommon::OnBtnClick(TypeAlertBtn typeBtn) {
  // Taken out first, so a second click on the way cannot run it again.
  Callback cb = std::move(callback);
  callback = nullptr;
  if (cb) { cb(typeBtn); }
  MsgCenter::N(TypeMsgIds::ALERT_CLOS);
  alertCommonPool().Recover(this);
}

}  // namespace game
