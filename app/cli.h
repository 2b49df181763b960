// Command line of the parapet executable, kept apart from main() so tests can run it.
#pragma once

namespace parapet {

// Parses the arguments, boots engine and client, runs, and returns the exit status.
int RunMain(int argc, char** argv);

}  // namespace parapet
