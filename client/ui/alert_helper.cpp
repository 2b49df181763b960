// Alert shortcuts.
#include "client/ui/alert_helper.h"

#include <memory>
#include <utility>

#include "client/ui/global_helper.h"
#include "engine/rx/subject.h"

namespace game {

// Passes alerts on to GlobalHelper and can offer the clicks of one as a stream, with a subject
// shared between the alert's callback and the stream.
void AlertHelper::Alert(IPopupAlertContent* alertContent) { GlobalHelper::Alert(alertContent); }

void AlertHelper::Alert(std::string title, std::string content, AlertCommon::Callback callback) {
  GlobalHelper::Alert(std::move(title), std::move(content), std::move(callback));
}

void AlertHelper::Alert(std::string content, AlertCommon::Callback callback) {
  GlobalHelper::Alert(std::move(content), std::move(callback));
}

eng::rx::Observable<TypeAlertBtn> AlertHelper::ObservableAlert(std::string content, std::string title) {
  auto subject = std::make_shared<eng::rx::Subject<TypeAlertBtn>>();
  // The alert opens during this call, not on subscription, so subscribing twice listens to the
  // same alert and opens no second one.
  GlobalHelper::Alert(std::move(title), std::move(content),
                      [subject](TypeAlertBtn btn) { subject->OnNext(btn); });
  // The stream keeps its subject alive.
  return eng::rx::Observable<TypeAlertBtn>([subject](eng::rx::Observer<TypeAlertBtn> observer) {
    return subject->AsObservable().Subscribe(std::move(observer));
  });
}

}  // namespace game
