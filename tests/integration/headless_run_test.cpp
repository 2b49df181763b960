// The parapet executable end to end: a short headless run boots engine and client and logs
// the start-up lines in order on stdout.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs the built executable as a child process and judges it from outside, by its exit status and
// its printed text. Every test goes through RunParapet and reads the RunResult it hands back;
// tests that need a folder take one from TempDataDir and delete it at the end. The status starts
// at -1, so a command that could not be launched never looks like a clean exit.
struct RunResult {
  int status = -1;
  std::string output;
};

// The arguments pass through the shell unquoted, so a path with a space would split in two. Stderr
// is merged into the output, which lets the tests find error messages there too.
RunResult RunParapet(const std::string& args) {
  RunResult result;
  const std::string command = std::string(PARAPET_BINARY) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) { return result; }
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) { result.output.append(buffer.data(), n); }
  // The pipe is read to its end first, so the child can't block on a full pipe while pclose waits
  // for it. The result is a wait status, not the exit code (exit 1 gives 256 on Linux), so compare
  // it only with 0.
  result.status = pclose(pipe);
  return result;
}

// Gives a path that does not exist yet: leftovers are removed and nothing is created. The process
// id keeps parallel runs apart, the name keeps tests of one process apart.
std::filesystem::path TempDataDir(const std::string& name) {
  auto dir =
      std::filesystem::temp_directory_path() / ("parapet-it-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(HeadlessRun, ThreeFramesLogStartUpInOrderAndExitZero) {
  const auto data_dir = TempDataDir("start");
  const RunResult run = RunParapet("--headless --frames 3 --seed 7 --data-dir " + data_dir.string());
  ASSERT_EQ(run.status, 0) << run.output;

  const size_t init = run.output.find("------------ init ModuleGame ----------------");
  const size_t start = run.output.find("OnGameStart ... try game start!");
  const size_t enter = run.output.find("------- StateGameInit ---------- Enter");
  // These must come before the order checks: npos is the largest size_t, so an absent later line
  // would otherwise pass EXPECT_LT.
  ASSERT_NE(init, std::string::npos) << run.output;
  ASSERT_NE(start, std::string::npos) << run.output;
  ASSERT_NE(enter, std::string::npos) << run.output;
  EXPECT_LT(init, start);
  EXPECT_LT(start, enter);
  EXPECT_TRUE(std::filesystem::is_directory(data_dir)) << "the data folder is created";
  std::filesystem::remove_all(data_dir);
}

TEST(HeadlessRun, HelpListsTheOptions) {
  const RunResult run = RunParapet("--help");
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--headless", "--frames", "--seed", "--data-dir"}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option << "\n" << run.output;
  }
}

TEST(HeadlessRun, BadOptionFailsWithAMessage) {
  const RunResult run = RunParapet("--frames minus-one");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("--frames"), std::string::npos) << run.output;
}

// Each battle line ends with the resident set size; the flag means nothing without the bot.
TEST(HeadlessRun, ReportMemoryEndsEachBattleLineWithTheResidentSize) {
  const auto data_dir = TempDataDir("memory");
  const RunResult run =
      RunParapet("--headless --autoplay --battles 2 --report-memory --log-level warning --data-dir " +
                 data_dir.string());
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* battle : {"battle 1:", "battle 2:"}) {
    const size_t at = run.output.find(battle);
    ASSERT_NE(at, std::string::npos) << battle << "\n" << run.output;
    // If no newline follows, find gives npos and the length reaches past the end, which substr
    // cuts to the rest of the output.
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    const size_t rss = line.rfind(" rss ");
    ASSERT_NE(rss, std::string::npos) << line;
    long kb = 0;
    // sscanf returns 1 as soon as the number is read, whether or not " kB" follows, hence the
    // separate check of the last three characters.
    ASSERT_EQ(std::sscanf(line.c_str() + rss, " rss %ld kB", &kb), 1) << line;
    EXPECT_GT(kb, 0) << line;
    EXPECT_EQ(line.substr(line.size() - 3), " kB") << line;
  }
  std::filesystem::remove_all(data_dir);

  const RunResult alone = RunParapet("--headless --frames 1 --report-memory");
  EXPECT_NE(alone.status, 0);
  EXPECT_NE(alone.output.find("--report-memory requires --autoplay"), std::string::npos) << alone.output;
}

}  // namespace

namespace {

TEST(TablesCheck, ShippedTablesPassAndABrokenCopyNamesFileAndLine) {
  const RunResult ok = RunParapet("tables --check");
  EXPECT_EQ(ok.status, 0) << ok.output;
  // The check loads the tables the way start-up does: one reload line per table.
  size_t reloads = 0;
  for (size_t at = ok.output.find("Reload settings: "); at != std::string::npos;
       at = ok.output.find("Reload settings: ", at + 1)) {
    ++reloads;
  }
  EXPECT_EQ(reloads, 8U) << ok.output;

  const auto dir = TempDataDir("tables");
  std::filesystem::create_directories(dir);
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(PARAPET_CONTENT_DIR) / "Config")) {
    std::filesystem::copy_file(entry.path(), dir / entry.path().filename());
  }
  // A folder not named Config is a resource root of its own (no link to it is made).
  const RunResult copy = RunParapet("tables --check " + dir.string());
  // The untouched copy has to pass first, so that the later failure can only come from the
  // appended row.
  EXPECT_EQ(copy.status, 0) << copy.output;
  EXPECT_NE(copy.output.find("tables OK: 8 tables"), std::string::npos) << copy.output;
  {
    // Append mode keeps the shipped rows, and closing the file flushes the new one before the next
    // run reads it.
    std::FILE* f = std::fopen((dir / "music.k").string().c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs("1\tMusic/duplicate\n", f);
    std::fclose(f);
  }
  const RunResult bad = RunParapet("tables --check " + dir.string());
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.output.find("music.k:"), std::string::npos) << bad.output;
  std::filesystem::remove_all(dir);
}

}  // namespace
