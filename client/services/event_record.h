// One call of a service backend as the event file and the collector see it: when, which
// service, which call, the event name (if the call has one) and the parameters in call order.
// One record is one JSON object on one line; parameter values are text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

using EventParams = std::vector<std::pair<std::string, std::string>>;

struct EventRecord {
  std::string time;     // UTC, "2026-12-25T19:27:58.123Z"
  std::string service;  // "attribution", "analytics", "social" or "ads"
  std::string call;     // the backend call: "TrackEvent", "LogEvent", "Init", "LoadReward", ...
  std::string event;    // the event name; empty for calls that have none
  EventParams params;

  friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

// The record as one JSON object without a line break.
std::string EncodeEventLine(const EventRecord& record);
// Reads one line written by EncodeEventLine. False with the reason in *error ("not JSON: ...",
// "no \"service\" text") when the line is not such a record; *out is then unchanged.
bool DecodeEventLine(std::string_view line, EventRecord* out, std::string* error);
// Several records as the collector's batch body: {"events":[...]}.
std::string EncodeEventBatch(const std::vector<EventRecord>& records);

// The current UTC time in the records' form.
std::string UtcTimestampNow();

}  // namespace game
