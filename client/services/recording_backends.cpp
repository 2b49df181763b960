// Recording backends: one record per call.
#include "client/services/recording_backends.h"

namespace game {

// Turns service calls into event records. The attribution, analytics and social methods name their
// service and call, put their arguments into text parameters and pass them to the recorder, which
// adds the time and hands the record to the sink. Nothing is returned to the caller, so a lost
// record goes unnoticed there.
void EventRecorder::Record(std::string service, std::string call, std::string event,
                           EventParams params) const {
  // The sink is looked up at every call and not kept. With no lookup function, or no sink at the
  // moment, the record is dropped without a log line.
  IEventSink* sink = sink_ ? sink_() : nullptr;
  if (sink == nullptr) { return; }
  sink->Record(EventRecord{UtcTimestampNow(), std::move(service), std::move(call), std::move(event),
                           std::move(params)});
}

void RecordingAttribution::SetDeveloperKey(const std::string& key) {
  recorder_.Record("attribution", "SetDeveloperKey", "", {{"key_length", std::to_string(key.size())}});
}

void RecordingAttribution::SetAppId(const std::string& app_id) {
  recorder_.Record("attribution", "SetAppId", "", {{"app_id", app_id}});
}

void RecordingAttribution::Init(const std::string& developer_key, const std::string& receiver) {
  recorder_.Record("attribution", "Init", "",
                   {{"key_length", std::to_string(developer_key.size())}, {"receiver", receiver}});
}

void RecordingAttribution::TrackAppLaunch() { recorder_.Record("attribution", "TrackAppLaunch", "", {}); }

void RecordingAttribution::TrackEvent(const std::string& name,
                                      const std::map<std::string, std::string>& values) {
  // The map is copied pair by pair, so the parameters are recorded in key order.
  recorder_.Record("attribution", "TrackEvent", name, EventParams(values.begin(), values.end()));
}

void RecordingAnalytics::LogEvent(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& params) {
  recorder_.Record("analytics", "LogEvent", name, params);
}

void RecordingSocial::Init(std::function<void()> on_done) {
  recorder_.Record("social", "Init", "", {});
  // Set before the callback runs, because callers such as Samp ask IsInitialized from inside it
  // and expect true.
  initialized_ = true;
  if (on_done) { on_done(); }
}

void RecordingSocial::ActivateApp() { recorder_.Record("social", "ActivateApp", "", {}); }

}  // namespace game
