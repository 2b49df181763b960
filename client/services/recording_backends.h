// The attribution, analytics and social backends of this client: each call becomes one record
// for the event sink (the local file, the collector queue or nothing). Developer keys are
// recorded by their length only, never as text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/services/event_record.h"
#include "client/services/i_event_sink.h"
#include "client/services/service_interfaces.h"

namespace game {

// Builds a record stamped with the current time and hands it to the sink.
class EventRecorder {
 public:
  explicit EventRecorder(std::function<IEventSink*()> sink) : sink_(std::move(sink)) {}
  void Record(std::string service, std::string call, std::string event, EventParams params) const;

 private:
  std::function<IEventSink*()> sink_;
};

class RecordingAttribution final : public IAttributionBackend {
 public:
  explicit RecordingAttribution(EventRecorder recorder) : recorder_(std::move(recorder)) {}
  void SetDeveloperKey(const std::string& key) override;
  void SetAppId(const std::string& app_id) override;
  void Init(const std::string& developer_key, const std::string& receiver) override;
  void TrackAppLaunch() override;
  void TrackEvent(const std::string& name, const std::map<std::string, std::string>& values) override;

 private:
  EventRecorder recorder_;
};

class RecordingAnalytics final : public IAnalyticsBackend {
 public:
  explicit RecordingAnalytics(EventRecorder recorder) : recorder_(std::move(recorder)) {}
  void LogEvent(const std::string& name,
                const std::vector<std::pair<std::string, std::string>>& params) override;

 private:
  EventRecorder recorder_;
};

// Ready after the first Init, which completes at once.
class RecordingSocial final : public ISocialBackend {
 public:
  explicit RecordingSocial(EventRecorder recorder) : recorder_(std::move(recorder)) {}
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> on_done) override;
  void ActivateApp() override;

 private:
  EventRecorder recorder_;
  bool initialized_ = false;
};

}  // namespace game
