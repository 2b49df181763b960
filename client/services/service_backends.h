// The services module: builds the outside services' backends from the settings store and
// drives them. "services.backend" picks where the calls go: "local" (the default, the event
// file in the persistent folder), "http" (the collector queue) or "off" (nothing kept or sent,
// the player's opt-out). Ads always run on the simulator (its calls are recorded the same way).
// The module ticks the event sink and the simulator every frame, and hands them application
// pause and quit (GAME_PAUSE, GAME_STOP). Tests replace a backend with Use* before the bridges
// are made. Main thread only; lives for the whole run.
#pragma once

#include <memory>
#include <string>

#include "client/core/singleton.h"
#include "client/services/ads_simulator.h"
#include "client/services/i_event_sink.h"
#include "client/services/service_interfaces.h"
#include "engine/rx/disposable.h"

namespace game {

enum class ServiceBackendKind { Local, Http, Off };

// The services' configured values, read from eng::ConfigStore::Process().
struct ServiceSettings {
  ServiceBackendKind backend = ServiceBackendKind::Local;
  int64_t localMaxBytes = 4 << 20;
  std::string httpUrl;
  int64_t httpMaxEvents = 1000;
  int64_t httpFlushCount = 20;
  double httpFlushSeconds = 30.0;
  std::string devKey;       // the attribution developer key (22 letters and digits)
  std::string packageName;  // the application's identifier
  std::string adsAppId;
  std::string adsRewardUnitId;
  std::string adsInterUnitId;
  AdsSimulatorOptions ads;

  static ServiceSettings Read();
  // The developer key's shape: 22 letters and digits.
  static bool IsDevKey(const std::string& key);
};

class ServiceBackends : public Singleton<ServiceBackends> {
 public:
  ~ServiceBackends() override;
  void OnCreate() override;

  const ServiceSettings& Settings() const { return settings_; }
  IEventSink* Sink() const { return sink_.get(); }
  IAttributionBackend* Attribution() const { return attribution_.get(); }
  IAnalyticsBackend* Analytics() const { return analytics_.get(); }
  ISocialBackend* Social() const { return social_.get(); }
  IAdsBackend* Ads() const { return ads_.get(); }
  // The simulator when it is the ads backend, else null.
  AdsSimulator* Simulator() const { return simulator_; }

  void UseAttribution(std::unique_ptr<IAttributionBackend> backend) { attribution_ = std::move(backend); }
  void UseAnalytics(std::unique_ptr<IAnalyticsBackend> backend) { analytics_ = std::move(backend); }
  void UseSocial(std::unique_ptr<ISocialBackend> backend) { social_ = std::move(backend); }
  void UseAds(std::unique_ptr<IAdsBackend> backend);
  void UseSink(std::unique_ptr<IEventSink> sink) { sink_ = std::move(sink); }

 private:
  void OnGamePause(bool paused);
  void OnGameStop();
  void OnFrame();

  ServiceSettings settings_;
  std::unique_ptr<IEventSink> sink_;
  std::unique_ptr<IAttributionBackend> attribution_;
  std::unique_ptr<IAnalyticsBackend> analytics_;
  std::unique_ptr<ISocialBackend> social_;
  std::unique_ptr<IAdsBackend> ads_;
  AdsSimulator* simulator_ = nullptr;
  eng::rx::Disposable frames_;
  bool quit_ = false;
};

}  // namespace game
