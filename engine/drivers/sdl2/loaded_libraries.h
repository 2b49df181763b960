// Keeps the platform libraries that SDL and the GL driver load at run time mapped until the
// process ends.
#pragma once

namespace eng {

// Pins every shared library loaded so far. SDL and the GL driver unload theirs when the last
// window and context go; loading Mesa again for the next one is slow, and in sanitizer builds
// their one-time allocations would look leaked once the globals holding them are unmapped.
// Cheap after the first call that finds nothing new; main thread only.
void KeepLoadedLibrariesMapped();

}  // namespace eng
