// The outside services as the bridges see them: small interfaces for attribution, analytics,
// the social service and ads. The bridges call only these; which implementation stands behind
// them (the recording backends, the ads simulator, a test's fake) is the services module's
// choice. Main thread only; every event handler is called on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {

class IAttributionBackend {
 public:
  virtual ~IAttributionBackend() = default;
  virtual void SetDeveloperKey(const std::string& key) = 0;
  virtual void SetAppId(const std::string& app_id) = 0;
  // receiver: the name of the object that gets the service's callbacks.
  virtual void Init(const std::string& developer_key, const std::string& receiver) = 0;
  virtual void TrackAppLaunch() = 0;
  virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;
};

class IAnalyticsBackend {
 public:
  virtual ~IAnalyticsBackend() = default;
  // May throw; the analytics bridge catches and logs.
  virtual void LogEvent(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& params) = 0;
};

class ISocialBackend {
 public:
  virtual ~ISocialBackend() = default;
  virtual bool IsInitialized() const = 0;
  // on_done runs once the service is ready (possibly at once).
  virtual void Init(std::function<void()> on_done) = 0;
  virtual void ActivateApp() = 0;
};

// An ad request: no targeting, no test devices, no extras.
struct AdRequest {
  static AdRequest Default() { return {}; }
};

// The events of an ad. Handlers may be left empty.
struct AdEvents {
  std::function<void()> onLoaded;
  std::function<void(const std::string& message)> onFailedToLoad;
  std::function<void()> onClosed;
  std::function<void()> onRewarded;  // reward videos only
};

// The service's one shared reward-video object.
class IRewardVideo {
 public:
  virtual ~IRewardVideo() = default;
  virtual void SetEvents(AdEvents events) = 0;
  virtual void Load(const AdRequest& request, const std::string& unit_id) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  // Text form for the log lines ("Showing reward video:" + this).
  virtual std::string ToString() const = 0;
};

// One interstitial for one unit id; a new one is made before every load.
class IInterstitial {
 public:
  virtual ~IInterstitial() = default;
  virtual void SetEvents(AdEvents events) = 0;
  virtual void Load(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  // Stops its events; the object is released afterwards.
  virtual void Destroy() = 0;
  virtual std::string ToString() const = 0;
};

class IAdsBackend {
 public:
  virtual ~IAdsBackend() = default;
  virtual void Initialize(const std::string& app_id) = 0;
  // The shared reward-video object; null when the service has none.
  virtual IRewardVideo* RewardVideo() = 0;
  virtual std::unique_ptr<IInterstitial> CreateInterstitial(const std::string& unit_id) = 0;
};

}  // namespace game
