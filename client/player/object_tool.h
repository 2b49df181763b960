// Deep copies through the binary serialiser: the object is written out and read back as a new
// object of the same type, so the copy shares nothing with the original (the player record's
// level included). Works for any default-constructible type with Write/Read over the
// serialiser (VOPlayer, VOLevel).
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

#include "client/player/binary_io.h"

namespace game {

template <class T>
concept BinSerialisable =
    std::default_initializable<T> && requires(const T& c, T& m, BinaryWriter& w, BinaryReader& r) {
      c.Write(w);
      m.Read(r);
    };

class ObjectTool {
 public:
  // Throws SaveFormatError when T's Read does not consume exactly what its Write produced.
  template <BinSerialisable T>
  static std::unique_ptr<T> DeepCopyByBin(const T& obj) {
    // A buffer per call rather than a shared one: a Write that deep-copies a member stays safe.
    std::vector<std::uint8_t> buffer;
    BinaryWriter w(buffer);
    obj.Write(w);
    auto copy = std::make_unique<T>();
    BinaryReader r(buffer, "deep copy");
    copy->Read(r);
    r.ExpectEnd();
    return copy;
  }
};

}  // namespace game
