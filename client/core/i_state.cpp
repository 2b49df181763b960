// A state's text form for the switch log lines: its class name.
#include "client/core/i_state.h"

#include "client/diagnostics/type_name.h"

namespace game {

std::string IState::ToString() const { return ShortClassName(typeid(*this)); }

}  // namespace game
