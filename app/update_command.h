// `parapet update --check|--apply`: the hot update's checker and downloads from the command line.
// The caller (cli.cpp) has set up the folders, the settings and the log before.
#pragma once

#include <iosfwd>

namespace parapet {

struct UpdateCommandOptions {
  bool check = false;  // the verdict, the notice and the files a download would fetch
  bool apply = false;  // check, then download what differs
};

// Prints the status, the notice and the file list to out; a progress bar goes to err when it is
// a terminal. Returns 0 when the check ends in OK, NeedNewClient or (for --check) NeedResources,
// 1 on Error or a failed download, 130 when interrupted (downloads are cancelled, not awaited).
int RunUpdateCommand(const UpdateCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace parapet
