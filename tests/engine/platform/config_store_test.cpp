// The settings store: the file's lines, command-line assignments over it, typed reads.
#include "engine/platform/config_store.h"

#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace eng {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks how settings are parsed, overridden and converted. A test builds its own ConfigStore,
// while the fixture supplies a scratch folder named after the running test, emptied on both sides
// of it. Complaints from typed reads arrive through a handler set on the class rather than on a
// store, and collect in problems_. That handler captures the fixture, so TearDown has to clear it
// before the fixture dies.
class ConfigStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("config-store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ConfigStore::SetProblemHandler([this](const std::string& text) { problems_.push_back(text); });
  }
  void TearDown() override {
    ConfigStore::SetProblemHandler(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path Write(const std::string& text) {
    const auto file = dir_ / "settings.ini";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned. Binary mode keeps the byte order mark and line ends exactly as written.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::filesystem::path dir_;
  std::vector<std::string> problems_;
};

TEST_F(ConfigStoreTest, FileLinesCommentsAndErrorsWithTheirLine) {
  ConfigStore store;
  std::vector<std::string> errors;
  const auto file = Write(
      "\xEF\xBB\xBF# comment\n"
      "update.root = http://127.0.0.1:8080/up \n"
      "\n"
      "; another comment\n"
      "no equals sign\n"
      "bad key! = 1\n"
      "net.cap=16\n"
      "net.cap=32\n");
  EXPECT_FALSE(store.LoadFile(file, &errors));
  // Blank and comment lines count towards the reported number, which is why the two bad lines are
  // 5 and 6. They don't stop the load: net.cap on the lines after them is still read.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0], HasSubstr("settings.ini:5: expected KEY=VALUE"));
  EXPECT_THAT(errors[1], HasSubstr("settings.ini:6: 'bad key!' is not a settings key"));
  EXPECT_EQ(store.GetString("update.root"), "http://127.0.0.1:8080/up");
  EXPECT_EQ(store.GetInt("net.cap", 0), 32);  // a later line wins
  // A missing file counts as success, unlike a file with bad lines.
  EXPECT_TRUE(store.LoadFile(dir_ / "missing.ini", &errors));
}

TEST_F(ConfigStoreTest, AssignmentsOverrideAndValuesMayHoldEquals) {
  ConfigStore store;
  store.Set("a", "1");
  std::string error;
  EXPECT_TRUE(store.SetAssignment("a=2", &error));
  EXPECT_TRUE(store.SetAssignment("url=http://h/p?x=1&y=2", &error));
  EXPECT_FALSE(store.SetAssignment("novalue", &error));
  EXPECT_THAT(error, HasSubstr("expected KEY=VALUE"));
  EXPECT_FALSE(store.SetAssignment("=3", &error));
  EXPECT_EQ(store.GetInt("a", 0), 2);
  EXPECT_EQ(store.GetString("url"), "http://h/p?x=1&y=2");
  EXPECT_THAT(store.Entries(), ElementsAre(std::pair<std::string, std::string>{"a", "2"},
                                           std::pair<std::string, std::string>{"url", "http://h/p?x=1&y=2"}));
}

TEST_F(ConfigStoreTest, TypedReadsFallBackAndNameTheBadValue) {
  struct Case {
    std::string value;
    int64_t as_int;
    double as_double;
    bool as_bool;
  };
  // The fallbacks are 7, 0.5 and true, so those values mark a refused read. "2.5" is a double but
  // no integer, and "12abc" fails as a whole instead of yielding 12.
  const std::vector<Case> cases = {
      {"12", 12, 12.0, true},  // "12" is no switch: fallback true
      {"-3", -3, -3.0, true}, {"2.5", 7, 2.5, true}, {"on", 7, 0.5, true},
      {"No", 7, 0.5, false},  {"0", 0, 0.0, false},  {"12abc", 7, 0.5, true},
  };
  for (const Case& c : cases) {
    ConfigStore store;
    store.Set("k", c.value);
    EXPECT_EQ(store.GetInt("k", 7), c.as_int) << c.value;
    EXPECT_DOUBLE_EQ(store.GetDouble("k", 0.5), c.as_double) << c.value;
    EXPECT_EQ(store.GetBool("k", true), c.as_bool) << c.value;
  }
  ConfigStore store;
  EXPECT_EQ(store.GetInt("missing", 5), 5);
  EXPECT_EQ(store.GetString("missing", "d"), "d");
  // Reads in the table above may have reported bad values too; clearing here makes the count of
  // one belong to "n" alone.
  problems_.clear();
  store.Set("n", "many");
  EXPECT_EQ(store.GetInt("n", 4), 4);
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_THAT(problems_[0], HasSubstr("n = 'many' is not an integer"));
}

}  // namespace
}  // namespace eng
