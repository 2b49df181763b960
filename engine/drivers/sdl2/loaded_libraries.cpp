// Library pinning through the dynamic loader (RTLD_NOLOAD | RTLD_NODELETE), and the one leak
// suppression the sanitizer build needs for SDL's desktop services.
#include "engine/drivers/sdl2/loaded_libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <unordered_set>

namespace eng {

void KeepLoadedLibrariesMapped() {
  static std::unordered_set<std::string> pinned;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t /*size*/, void* /*data*/) -> int {
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') { return 0; }
        if (!pinned.insert(info->dlpi_name).second) { return 0; }
        // NOLOAD only takes a reference on what is already there; NODELETE makes it stay.
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace eng

// Sanitizer builds: SDL loads libdbus for its desktop services while the video driver starts,
// and a failed start unloads it at once, before anything can pin it; the buffer libdbus keeps
// for its whole life then looks leaked. Only stacks that run through libdbus are matched.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
