// The one error type of the asset layer: a missing file, a path that leaves the resource roots,
// a file that does not decode or a prefab that does not parse. The text names the file and,
// for prefabs, the object's path in the tree, so it can be shown or logged as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace eng {

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace eng
