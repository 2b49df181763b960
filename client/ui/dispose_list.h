// The release step of the UI bases that keep their subscriptions in a listDisposes vector: each
// entry disposed in list order, the list left empty. The list is taken out first, so an entry
// added while disposing is kept for the next release instead of being lost or disposed twice.
#pragma once

#include <utility>
#include <vector>

#include "engine/rx/disposable.h"

namespace game {

inline void DisposeList(std::vector<eng::rx::Disposable>& list) {
  auto taken = std::move(list);
  list.clear();
  for (auto& d : taken) {
    if (d) { d->Dispose(); }
  }
}

}  // namespace game
