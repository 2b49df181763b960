// Demangling of type names (GCC and Clang ABI).
#include "client/diagnostics/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace game {

// Turns runtime type information into names for people, with the other two functions building on
// this one. The demangler allocates its result with malloc, hence std::free; if it fails, the raw
// name is returned.
std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
}

std::string ShortClassName(const std::type_info& type) {
  const std::string name = ReadableTypeName(type);
  const size_t open = name.find('<');
  // Searching back from the first '<' skips any "::" inside template arguments:
  // "game::Box<game::Item>" gives "Box<game::Item>".
  const size_t colon = name.rfind("::", open == std::string::npos ? std::string::npos : open);
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string MsgTypeName(const std::type_info& type) {
  if (type == typeid(void)) { return "nothing"; }
  if (type == typeid(std::string)) { return "std::string"; }
  return ReadableTypeName(type);
}

}  // namespace game
