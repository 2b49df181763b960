// update_index_gen: writes CONTENT/res_index.xml and CONTENT/version.xml for the shipped folder.
//   update_index_gen CONTENT --app-version V --res-version V
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "tools/update_index/update_index.h"

// Writes the index and version file into the content folder itself, using the same builders as the
// publisher. Arguments are checked first, with exit code 2 for misuse; a failure while scanning or
// writing gives 1.
int main(int argc, char** argv) {
  std::string content;
  std::string app = "1.0";
  std::string res = "1.0";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option without a value fails this test and ends in the usage branch, as does a second
    // folder.
    if (arg == "--app-version" && i + 1 < argc) {
      app = argv[++i];
    } else if (arg == "--res-version" && i + 1 < argc) {
      res = argv[++i];
    } else if (!arg.starts_with("--") && content.empty()) {
      content = arg;
    } else {
      std::cerr << "usage: update_index_gen CONTENT --app-version V --res-version V\n";
      return 2;
    }
  }
  if (content.empty()) {
    std::cerr << "usage: update_index_gen CONTENT --app-version V --res-version V\n";
    return 2;
  }
  try {
    namespace ui = parapet::update_index;
    // Scan skips both outputs, so a repeat run over unchanged content yields the same text and
    // rewrites nothing.
    const auto entries = ui::Scan(content);
    ui::WriteIfChanged(std::filesystem::path(content) / "res_index.xml", ui::IndexXml(entries));
    ui::WriteIfChanged(std::filesystem::path(content) / "version.xml", ui::VersionXml(app, res));
  } catch (const std::exception& e) {
    std::cerr << "update_index_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
