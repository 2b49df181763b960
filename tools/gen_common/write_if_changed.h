// Shared by the build-time generators: write a generated file only when its text changed, so
// unchanged outputs keep their time stamps and dependent sources are not rebuilt.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gen {

// False when the file could not be written.
inline bool WriteIfChanged(const std::filesystem::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == text) { return true; }
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace gen
