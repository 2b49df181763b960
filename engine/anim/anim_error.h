// The error thrown for a bad clip or controller description: the text names the source, the
// clip and the track or key ("player.anim: clip 'up2': track 1 (arm position): key 2: ...").
#pragma once

#include <stdexcept>
#include <string>

namespace eng {

class AnimError : public std::runtime_error {
 public:
  explicit AnimError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace eng
