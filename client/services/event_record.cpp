// JSON form of the service records (nlohmann-json stays in this file).
#include "client/services/event_record.h"

#include <chrono>
#include <ctime>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace game {

namespace {

using Json = nlohmann::ordered_json;

// ordered_json keeps the fields in the order they are set here. Parameters become object fields,
// so a name given twice appears once, with the last value. An empty event leaves its field out,
// and the decoder reads that back as empty.
Json ToJson(const EventRecord& r) {
  Json params = Json::object();
  for (const auto& [name, value] : r.params) { params[name] = value; }
  Json j = Json::object();
  j["time"] = r.time;
  j["service"] = r.service;
  j["call"] = r.call;
  if (!r.event.empty()) { j["event"] = r.event; }
  j["params"] = std::move(params);
  return j;
}

// Writes *out only when the field is text. A missing optional field succeeds and leaves *out as it
// was; error must not be null here, unlike in DecodeEventLine.
bool ReadText(const Json& j, const char* key, bool required, std::string* out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (!required) { return true; }
    *error = fmt::format("no \"{}\" text", key);
    return false;
  }
  if (!it->is_string()) {
    *error = fmt::format("\"{}\" is not text", key);
    return false;
  }
  *out = it->get<std::string>();
  return true;
}

}  // namespace

// Indent -1 gives the compact form, and JSON escapes a line break inside a value as \n, so one
// record stays on one line of the queue file.
std::string EncodeEventLine(const EventRecord& record) {
  // Invalid UTF-8 in a parameter is replaced, never a throw out of a log-like call.
  return ToJson(record).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool DecodeEventLine(std::string_view line, EventRecord* out, std::string* error) {
  std::string reason;
  Json j = Json::parse(line.begin(), line.end(), nullptr, false);
  if (j.is_discarded()) {
    reason = "not JSON";
  } else if (!j.is_object()) {
    reason = "not a JSON object";
  }
  // Filled on the side and moved to *out only at the end, so a line that fails halfway leaves the
  // caller's record unchanged. The && chain stops at the first bad field, whose reason is the one
  // reported.
  EventRecord r;
  if (reason.empty() && ReadText(j, "time", true, &r.time, &reason) &&
      ReadText(j, "service", true, &r.service, &reason) && ReadText(j, "call", true, &r.call, &reason) &&
      ReadText(j, "event", false, &r.event, &reason)) {
    auto params = j.find("params");
    if (params == j.end() || !params->is_object()) {
      reason = "no \"params\" object";
    } else {
      for (auto it = params->begin(); it != params->end(); ++it) {
        if (!it.value().is_string()) {
          reason = fmt::format("parameter \"{}\" is not text", it.key());
          break;
        }
        r.params.emplace_back(it.key(), it.value().get<std::string>());
      }
    }
  }
  if (!reason.empty()) {
    if (error != nullptr) { *error = reason; }
    return false;
  }
  *out = std::move(r);
  return true;
}

std::string EncodeEventBatch(const std::vector<EventRecord>& records) {
  Json events = Json::array();
  for (const EventRecord& r : records) { events.push_back(ToJson(r)); }
  Json body = Json::object();
  body["events"] = std::move(events);
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string UtcTimestampNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds, so both parts belong together: 1500 ms after
  // the epoch gives "1970-01-01T00:00:01.500Z". The fixed widths let these texts sort by time.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
}

}  // namespace game
