// Who starts the log sink, end to end: a game run leaves its lines in a time-stamped file under
// Log/ of the data folder (unless log.file is off), a tools run leaves the folder alone.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

int RunGame(const std::string& args) {
  const std::string command = std::string(PARAPET_BINARY) + " " + args + " > /dev/null 2>&1";
  return std::system(command.c_str());
}

std::vector<fs::path> LogFiles(const fs::path& data_dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(data_dir / "Log", ec), end; !ec && it != end; it.increment(ec)) {
    files.push_back(it->path());
  }
  return files;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogRun, AGameRunWritesItsLinesToALogFileAndAToolsRunDoesNot) {
  const fs::path dir = fs::temp_directory_path() / ("parapet-it-log-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_EQ(RunGame("tables --check --data-dir " + dir.string()), 0);
  EXPECT_TRUE(LogFiles(dir).empty());

  ASSERT_EQ(RunGame("--headless --frames 3 --data-dir " + dir.string()), 0);
  const std::vector<fs::path> files = LogFiles(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("RoRorLogFile.txt", 0), 0u);
  const std::string text = ReadText(files[0]);
  EXPECT_NE(text.find("OnGameStart ... try game start!\n"), std::string::npos) << text;

  // Switched off, the run writes nothing into the file it opens.
  fs::remove_all(dir / "Log");
  ASSERT_EQ(RunGame("--headless --frames 3 --set log.file=false --data-dir " + dir.string()), 0);
  for (const fs::path& f : LogFiles(dir)) { EXPECT_EQ(fs::file_size(f), 0u) << f; }
  fs::remove_all(dir);
}

}  // namespace
