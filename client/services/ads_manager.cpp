// Ads requests: one-shot outcome listeners per request, the delayed shared answer.
#include "client/services/ads_manager.h"

#include <memory>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"

namespace game {

namespace {
// Each request registers its listeners under an owner of its own, so the completion of one
// request removes only its own listeners, never those of another request still waiting. The
// listeners keep their owner alive until they are gone.
struct RequestOwner {
  int unused = 0;
};
}  // namespace

AdsManager::~AdsManager() {
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::ADS_REQUEST_INTER_VIDEO, this);
    MsgCenter::R(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO, this);
  }
}

void AdsManager::OnCreate() {
  Singleton<AdsManager>::OnCreate();
  MsgCenter::AG(TypeMsgIds::ADS_REQUEST_INTER_VIDEO, this, this, &AdsManager::OnRequestInterVideo,
                "OnRequestInterVideo");
  MsgCenter::AG(TypeMsgIds::ADS_REQUEST_REWARD_VIDEO, this, this, &AdsManager::OnRequestRewardVideo,
                "OnRequestRewardVideo");
}

eng::rx::Observable<eng::rx::Unit> AdsManager::OnRequestInterVideo() {
  auto owner = std::make_shared<RequestOwner>();
  auto answer = MsgCenter::AAsNoParamObervableOnce(TypeMsgIds::ADS_INTER_VIDEO_CLOSED, owner.get())
                    .Do([owner](const eng::rx::Unit&) {})
                    .DelayFrame(kAnswerDelayFrames)
                    .Share();
  answer.Subscribe([](const eng::rx::Unit&) { MsgCenter::N(TypeMsgIds::DOT_ADS_AFTER_ADS); });
  LogW::SubscribeToLog(answer, "Ads request Inter video");
  MsgCenter::N(TypeMsgIds::ADS_INTER_VIDEO_SHOW);
  return answer;
}

eng::rx::Observable<bool> AdsManager::OnRequestRewardVideo() {
  auto owner = std::make_shared<RequestOwner>();
  auto answer = eng::rx::Amb<bool>(
                    {MsgCenter::AAsObservableOnce<bool>(TypeMsgIds::ADS_REWARD_VIDEO_NONE, owner.get()),
                     MsgCenter::AAsObservableOnce<bool>(TypeMsgIds::ADS_REWARD_VIDEO_CLOSED, owner.get()),
                     MsgCenter::AAsObservableOnce<bool>(TypeMsgIds::ADS_REWARD_VIDEO_REWARD, owner.get())})
                    .Do([owner](const bool&) {})
                    .DelayFrame(kAnswerDelayFrames)
                    .Share();
  answer.Subscribe([](const bool&) { MsgCenter::N(TypeMsgIds::DOT_ADS_AFTER_ADS); });
  LogW::SubscribeToLog(answer, "Ads request reward video");
  MsgCenter::N(TypeMsgIds::ADS_REWARD_VIDEO_SHOW);
  return answer;
}

}  // namespace game
