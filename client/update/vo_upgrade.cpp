// Status names and index entries (see vo_upgrade.h).
#include "client/update/vo_upgrade.h"

#include <charconv>

namespace game {

const char* ToString(EClientStatus status) {
  switch (status) {
    case EClientStatus::Checking:
      return "Checking";
    case EClientStatus::OK:
      return "OK";
    case EClientStatus::NeedNewClient:
      return "NeedNewClient";
    case EClientStatus::NeedResources:
      return "NeedResources";
    case EClientStatus::Error:
      return "Error";
  }
  // Reached only by a number cast to the enum that matches no enumerator.
  return "Unknown";
}

std::string ResElement::Attr(const std::string& name) const {
  // Searched in written order, so the first of two attributes with the same name wins.
  for (const auto& [key, value] : attributes) {
    if (key == name) { return value; }
  }
  return {};
}

int64_t ResElement::SizeOrInvalid() const {
  const std::string text = Attr("size");
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12" gives 12, while "12kb" stops early, "-5" is negative and
  // a value beyond 64 bits sets ec, so these give -1. Zero is accepted.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) { return -1; }
  return value;
}

}  // namespace game
