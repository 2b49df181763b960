// The tables check on the shipped content and on broken copies of it.
#include "client/settings/tables_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "settings_test_support.h"

namespace {

using settings_test::ReadText;
using settings_test::ScratchDir;
using settings_test::ShippedConfigDir;
using settings_test::WriteText;
using testing::HasSubstr;

// The 1-based line of the first line of text that starts with prefix, or 0.
int LineStartingWith(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Searching backwards from position 0 can match only at the start of the line. Prefixes end in
    // a tab so that they cover the whole first cell: "1\t" finds key 1 but not key 101.
    if (line.rfind(prefix, 0) == 0) { return n; }
  }
  return 0;
}

// The check returns 0 on success and writes its findings to the stream, which is printed here if
// the result is wrong.
TEST(TablesCheck, ShippedContentPasses) {
  std::ostringstream out;
  EXPECT_EQ(game::RunTablesCheck(ShippedConfigDir(), out), 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("tables OK: 8 tables"));
}

TEST(TablesCheck, BrokenCopiesNameFileAndLine) {
  struct Case {
    std::string name;
    std::string file;
    std::string row_prefix;  // the row to change (its first cells)
    std::string from;        // replaced in that row
    std::string to;
    std::string message;
  };
  // Each case makes one edit to one row. For example, cutting one "2.5" out of "2.5,2.5" leaves a
  // single time for two move actions, and dropping "5.5#7," leaves three positions for four
  // enemies. The edits contain no newline, so the row keeps its line number and the expected
  // message can name it.
  const std::vector<Case> cases = {
      {"bad cell", "weapon.k", "2\t", "\t1.1\t", "\t1.1s\t",
       "column 3 \"attackCd\" (float): cannot read \"1.1s\""},
      {"duplicate key", "music.k", "9\t", "9\t", "3\t", "duplicate key 3 (first at line"},
      {"dangling weapon_id", "enemy.k", "101\t", "\t58\t2\t", "\t58\t9\t",
       "weapon_id 9: no such id in weapon.k"},
      {"dangling bullet_id", "weapon.k", "3\t", "weapon_mg\t3\t", "weapon_mg\t8\t",
       "bullet_id 8: no such id in bullet.k"},
      {"dangling enemy id", "stage.k", "1\t", "101,102", "101,777", "enemy_ids: 777: no such id in enemy.k"},
      {"dangling explosive id", "stage.k", "2\t", "101,201", "101,299",
       "explosive_ids: 299: no such id in explosive.k"},
      {"short enemy_posArr", "stage.k", "1\t", "5.5#7,", "", "enemy_posArr has 3 positions for 4 enemy_ids"},
      {"short move times", "enemy.k", "105\t", "2.5,2.5", "2.5",
       "move_time has 1 entries for 2 move actions"},
      {"zero action time", "enemy.k", "105\t", "2.5,2.5", "2.5,0",
       "move_time: entry 2 is 0 s; an action must last more than 0 s"},
      {"negative action time", "enemy.k", "105\t", "2.5,2.5", "-1,2.5", "move_time: entry 1 is -1 s"},
      {"short move ends", "enemy.k", "105\t", "2#6.5,2#10", "2#6.5",
       "move_endPosArr has 1 entries for 2 move"},
      {"unknown action", "enemy.k", "103\t", "\t3,1\t", "\t3,5\t", "action_arr: 5 is no action"},
      // Names that point nowhere in the content, each in the folder the game loads it from.
      {"misspelt player prefab", "global_self.k", "1\t", "player_soldier", "player_soldeir",
       "player_prefab \"player_soldeir\": no prefab Player/player_soldeir.prefab in the content (not found)"},
      {"misspelt sound", "music.k", "7\t", "click", "clik", "music \"clik\": no sound Music/clik.mp3"},
      {"misspelt clip", "explosive.k", "101\t", "barrel_idle", "barrel_idel",
       "bomb_before_anim \"barrel_idel\": no clip Anims/barrel_idel.anim"},
      {"effect in the wrong folder", "enemy.k", "101\t", "beHit", "enemy_grunt",
       "beHitEffectPrefab \"enemy_grunt\": no prefab Effect/enemy_grunt.prefab"},
      {"empty scene", "stage.k", "1\t", "stage_courtyard", "", "scene_prefab is empty (a prefab is needed)"},
      {"path out of the content", "weapon.k", "1\t", "weapon_rifle", "../Config/weapon",
       "prefab \"../Config/weapon\": no prefab Weapons/../Config/weapon.prefab in the content (resource "
       "path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps one case's damage out of the next.
    ScratchDir dir;
    // Only the tables are copied, and copy_file accepts regular files only, so the shipped config
    // folder has to stay flat.
    for (const auto& entry : std::filesystem::directory_iterator(ShippedConfigDir())) {
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    std::string text = ReadText(dir.path() / c.file);
    const int line = LineStartingWith(text, c.row_prefix);
    // If the shipped tables change and the row is gone, the test stops here instead of editing
    // some other text. Being fatal, it also skips the remaining cases.
    ASSERT_GT(line, 0);
    std::size_t row_at = 0;
    for (int n = 1; n < line; ++n) { row_at = text.find('\n', row_at) + 1; }
    const std::size_t at = text.find(c.from, row_at);
    ASSERT_NE(at, std::string::npos);
    // The text to replace must lie within the chosen row; otherwise the edit would land in a later
    // row and the expected line number would be wrong. For a last row without a newline, find
    // returns npos, the largest value, and the check still holds.
    ASSERT_LT(at, text.find('\n', row_at));
    text.replace(at, c.from.size(), c.to);
    WriteText(dir.path() / c.file, text);

    std::ostringstream out;
    EXPECT_EQ(game::RunTablesCheck(dir.path(), out), 1);
    // The finding must start with file and line, as in "weapon.k:<line>: column 3 ...". A
    // substring match lets the same edit cause further findings.
    EXPECT_THAT(out.str(), HasSubstr(c.file + ":" + std::to_string(line) + ": " + c.message)) << out.str();
  }
}

TEST(TablesCheck, MissingRowsAndFilesAreReported) {
  ScratchDir dir;
  for (const auto& entry : std::filesystem::directory_iterator(ShippedConfigDir())) {
    std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  // The replacement has a row of column names, a row of types and a single data row with id 1, so
  // the table can be read but the required id 7 is absent.
  WriteText(dir.path() / "music.k", "id\tmusic\nint\tstring\n1\tlobby_theme\n");
  std::filesystem::remove(dir.path() / "global.k");
  std::ostringstream out;
  EXPECT_EQ(game::RunTablesCheck(dir.path(), out), 1);
  EXPECT_THAT(out.str(), HasSubstr("music.k: no row with id 7 (button click)"));
  EXPECT_THAT(out.str(), HasSubstr("global.k: no such table file"));
  // A deleted table gives two findings, the missing file and the missing required row, so the
  // check does not stop at the first problem.
  EXPECT_THAT(out.str(), HasSubstr("global.k: no row with id 1"));

  std::ostringstream none;
  // This directory is never created. The check must report that through its result and output
  // rather than by throwing.
  EXPECT_EQ(game::RunTablesCheck(dir.path() / "missing", none), 1);
  EXPECT_THAT(none.str(), HasSubstr("stage.k: no such table file"));
}

}  // namespace
