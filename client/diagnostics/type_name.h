// Readable type names for error texts, log lines and state log lines.
#pragma once

#include <string>
#include <typeinfo>

namespace game {

// Demangled, fully qualified ("game::StateGameInit").
std::string ReadableTypeName(const std::type_info& type);
// Without the namespace ("StateGameInit"); template arguments stay whole.
std::string ShortClassName(const std::type_info& type);
// For message and log texts: "nothing" for void, "std::string" for strings, else readable.
std::string MsgTypeName(const std::type_info& type);

}  // namespace game
