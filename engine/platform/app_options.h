// What the engine is told about the application that runs it: its name (the persistent data
// folder, the HTTP user agent, the window title) and the size of the screen its UI is designed
// for. app/ fills the record once at start-up, before it makes any engine object; the engine
// names no application of its own, so until then these are neutral placeholders.
#pragma once

#include <string>

namespace eng {

struct AppOptions {
  std::string name = "app";          // the persistent folder's name ($XDG_DATA_HOME/<name>)
  std::string title = "app";         // the window title
  std::string user_agent = "app/1";  // the HTTP User-Agent of every request
  int design_width = 1;              // pixels of the design screen: the UI's reference size,
  int design_height = 1;             // the aspect the window keeps and the headless screen size

  // The record in force (the placeholders until Set).
  static const AppOptions& Current();
  // Replaces the record. A name that is empty or not a plain folder name, or a design size that
  // is not positive, keeps the previous value of that field; the returned text says which
  // fields were refused (empty when all were taken).
  static std::string Set(const AppOptions& options);
};

}  // namespace eng
