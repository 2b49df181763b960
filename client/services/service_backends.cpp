// The services module: settings, backends and their clock.
#include "client/services/service_backends.h"

#include <cctype>
#include <utility>

#include "client/core/msg_center.h"
#include "client/core/type_msg_ids.h"
#include "client/diagnostics/log_w.h"
#include "client/services/http_event_queue.h"
#include "client/services/local_event_file.h"
#include "client/services/recording_backends.h"
#include "engine/core/engine.h"
#include "engine/platform/config_store.h"
#include "engine/platform/paths.h"
#include "engine/rx/frame_sources.h"

namespace game {

// [SECTION] settings

ServiceSettings ServiceSettings::Read() {
  const eng::ConfigStore& c = eng::ConfigStore::Process();
  ServiceSettings s;
  const std::string backend = c.GetString("services.backend", "local");
  if (backend == "http") {
    s.backend = ServiceBackendKind::Http;
  } else if (backend == "off") {
    s.backend = ServiceBackendKind::Off;
  } else {
    // Any other value, a misspelt one included, falls back to the local file, so a typing error
    // neither turns recording off nor sends events out.
    if (backend != "local") {
      LogW::Warning("services.backend = {0}: not local, http or off; local is used", backend);
    }
    s.backend = ServiceBackendKind::Local;
  }
  // The struct's own default is passed as the fallback, so a missing setting leaves the field as
  // it was.
  s.localMaxBytes = c.GetInt("services.local.max_bytes", s.localMaxBytes);
  s.httpUrl = c.GetString("services.http.url", "");
  s.httpMaxEvents = c.GetInt("services.http.max_events", s.httpMaxEvents);
  s.httpFlushCount = c.GetInt("services.http.flush_count", s.httpFlushCount);
  s.httpFlushSeconds = c.GetDouble("services.http.flush_seconds", s.httpFlushSeconds);
  s.devKey = c.GetString("services.attribution.dev_key", "");
  s.packageName = c.GetString("app.package_name", "dev.parapet.game");
  s.adsAppId = c.GetString("ads.app_id", "parapet-sim-app");
  s.adsRewardUnitId = c.GetString("ads.reward_unit_id", "parapet-sim-reward");
  s.adsInterUnitId = c.GetString("ads.inter_unit_id", "parapet-sim-inter");
  s.ads.fill_rate = c.GetDouble("ads.sim.fill_rate", s.ads.fill_rate);
  s.ads.load_seconds = c.GetDouble("ads.sim.load_seconds", s.ads.load_seconds);
  s.ads.video_seconds = c.GetDouble("ads.sim.video_seconds", s.ads.video_seconds);
  s.ads.close_button_seconds = c.GetDouble("ads.sim.close_button_seconds", s.ads.close_button_seconds);
  const std::string order = c.GetString("ads.sim.order", "reward_first");
  if (order != "reward_first" && order != "close_first") {
    LogW::Warning("ads.sim.order = {0}: not reward_first or close_first; reward_first is used", order);
  }
  // Compares with close_first only, so an unknown order, already warned about above, ends up as
  // reward first.
  s.ads.reward_before_close = order != "close_first";
  s.ads.show_panel = c.GetBool("ads.sim.panel", s.ads.show_panel);
  s.ads.seed = static_cast<uint64_t>(c.GetInt("ads.sim.seed", 1));
  return s;
}

bool ServiceSettings::IsDevKey(const std::string& key) {
  if (key.size() != 22) { return false; }
  for (char ch : key) {
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) { return false; }
  }
  return true;
}

// [SECTION] the module

ServiceBackends::~ServiceBackends() {
  // The frame subscription calls OnFrame on this object, so it ends before anything that OnFrame
  // uses is torn down.
  if (frames_) { frames_->Dispose(); }
  if (MsgCenter::HasInstance()) {
    MsgCenter::R(TypeMsgIds::GAME_PAUSE, this);
    MsgCenter::R(TypeMsgIds::GAME_STOP, this);
  }
  // The simulator goes before the sink its recorder writes to.
  ads_.reset();
  // This pointer does not own the simulator, which the reset above has just destroyed.
  simulator_ = nullptr;
}

void ServiceBackends::OnCreate() {
  Singleton<ServiceBackends>::OnCreate();
  settings_ = ServiceSettings::Read();
  const std::filesystem::path folder = eng::Paths::PersistentDataPath();
  switch (settings_.backend) {
    case ServiceBackendKind::Local:
      sink_ = std::make_unique<LocalEventFile>(folder, settings_.localMaxBytes);
      break;
    case ServiceBackendKind::Http: {
      HttpEventQueueOptions o;
      o.url = settings_.httpUrl;
      o.queue_file = folder / HttpEventQueue::kFileName;
      // Clamped before the cast: 0 or -5 becomes 1, while a negative number cast directly to
      // size_t would become a huge limit.
      o.max_events = static_cast<std::size_t>(std::max<int64_t>(1, settings_.httpMaxEvents));
      o.flush_count = static_cast<std::size_t>(std::max<int64_t>(1, settings_.httpFlushCount));
      o.flush_interval_seconds = settings_.httpFlushSeconds;
      sink_ = std::make_unique<HttpEventQueue>(std::move(o));
      break;
    }
    case ServiceBackendKind::Off:
      sink_ = std::make_unique<NullEventSink>();
      LogW::Info("ServiceBackends: service events are off");
      break;
  }
  // The recorders ask for the sink at each call, so a sink replaced by a test is used at once.
  const EventRecorder recorder([this] { return sink_.get(); });
  // Each backend gets its own copy of the recorder, but all copies look up the same sink_. The
  // lookup captures this, so the backends must not be used after this module is gone.
  attribution_ = std::make_unique<RecordingAttribution>(recorder);
  analytics_ = std::make_unique<RecordingAnalytics>(recorder);
  social_ = std::make_unique<RecordingSocial>(recorder);
  auto simulator = std::make_unique<AdsSimulator>(settings_.ads, recorder);
  // Taken before the move, which leaves the local pointer empty. ads_ owns the object; simulator_
  // only gives OnFrame access to Tick.
  simulator_ = simulator.get();
  ads_ = std::move(simulator);

  MsgCenter::A(TypeMsgIds::GAME_PAUSE, this, this, &ServiceBackends::OnGamePause, "OnGamePause");
  MsgCenter::A(TypeMsgIds::GAME_STOP, this, this, &ServiceBackends::OnGameStop, "OnGameStop");
  // Without an engine there is no frame source, so OnFrame never runs. Records still reach the
  // sink, but time-based work such as the flush interval and simulated loads stands still.
  if (eng::Engine::Current() != nullptr) {
    frames_ = eng::rx::EveryUpdate().Subscribe([this](const int64_t&) { OnFrame(); });
  } else {
    LogW::Warning("ServiceBackends: no engine runs; loads, ads and batches do not advance");
  }
}

void ServiceBackends::UseAds(std::unique_ptr<IAdsBackend> backend) {
  ads_ = std::move(backend);
  // The cast gives null for a backend that is not the simulator, and OnFrame then skips its tick.
  // SDKAdMob keeps the reward video pointer it got at ADS_INIT, so a swap belongs before that
  // message.
  simulator_ = dynamic_cast<AdsSimulator*>(ads_.get());
}

void ServiceBackends::OnFrame() {
  // Unscaled time keeps ad loads and the flush interval running at real speed when game time is
  // slowed or stopped.
  const double dt = eng::Engine::Get().time().unscaledDeltaTime;
  // The simulator goes first, so events it records in this frame are already with the sink when
  // the sink's own tick runs.
  if (simulator_ != nullptr) { simulator_->Tick(dt); }
  if (sink_) { sink_->Tick(dt); }
}

void ServiceBackends::OnGamePause(bool paused) {
  if (sink_) { sink_->OnApplicationPause(paused); }
}

void ServiceBackends::OnGameStop() {
  if (quit_) { return; }
  // Set before the call, so a repeated GAME_STOP, even one sent during the quit work, does not
  // start a second blocking flush.
  quit_ = true;
  if (sink_) { sink_->OnApplicationQuit(); }
}

}  // namespace game
