// The application record: the engine takes its name and design screen from it, and a record
// with an unusable name or size keeps the previous value of that field and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/app_options.h"
#include "engine/platform/paths.h"
#include "tests/support/engine_fixture.h"

namespace {

using eng::AppOptions;

class AppOptionsTest : public testing::Test {
 protected:
  void TearDown() override { eng::test::UseTestAppOptions(); }
};

TEST_F(AppOptionsTest, TheEngineTakesTheNameAndDesignScreen) {
  AppOptions options = eng::test::TestAppOptions();
  options.name = "some-game";
  options.design_width = 300;
  options.design_height = 500;
  ASSERT_EQ(AppOptions::Set(options), "");

  eng::Engine engine;  // no screen size given: the design screen
  EXPECT_EQ(engine.screen().width, 300);
  EXPECT_EQ(engine.screen().height, 500);

  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(eng::Paths::DefaultPersistentDataPath(), std::filesystem::path("/tmp/xdg/some-game"));
  if (old != nullptr) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(AppOptionsTest, UnusableFieldsKeepTheirPreviousValue) {
  struct Case {
    const char* what;
    std::string name;
    int width;
    int height;
    const char* refused;  // a piece of the returned text; empty: everything taken
  };
  const Case cases[] = {
      {"a path, not a name", "../elsewhere", 640, 1136, "name '../elsewhere' is not a plain folder name"},
      {"empty name", "", 640, 1136, "name '' is not a plain folder name"},
      {"dot-dot", "..", 640, 1136, "not a plain folder name"},
      {"zero width", "ok", 0, 1136, "design size 0 x 1136 is not positive"},
      {"negative height", "ok", 640, -1, "design size 640 x -1 is not positive"},
  };
  for (const Case& c : cases) {
    eng::test::UseTestAppOptions();
    AppOptions options = eng::test::TestAppOptions();
    options.name = c.name;
    options.design_width = c.width;
    options.design_height = c.height;
    const std::string refused = AppOptions::Set(options);
    EXPECT_NE(refused.find(c.refused), std::string::npos) << c.what << ": " << refused;
    const AppOptions& now = AppOptions::Current();
    EXPECT_EQ(now.name, c.name == "ok" ? "ok" : "engine-test") << c.what;
    EXPECT_EQ(now.design_width, 640) << c.what;
    EXPECT_EQ(now.design_height, 1136) << c.what;
  }
}

}  // namespace
