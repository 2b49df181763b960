#include "app/cli.h"

namespace parapet {
int RunMain(int /*argc*/, char** /*argv*/) { return 0; }
}  // namespace parapet
