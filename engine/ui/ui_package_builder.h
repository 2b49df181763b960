// Internal to engine/ui: builds a new object tree from a package item (see ui_package_builder.cpp).
#pragma once

#include "engine/ui/ui_object.h"

namespace eng::ui {

struct PackageItem;

// Null, logged, when the item contains itself further up the tree being built.
UIObjectPtr BuildPackageItem(const PackageItem& item);

}  // namespace eng::ui
