// The tables check: loads each file with the table reader, reads every cell by its declared
// type, then checks what one table expects of another.
#include "client/settings/tables_check.h"

#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app_settings/app_settings.h"
#include "engine/app/table_reader.h"
#include "engine/assets/resource_roots.h"
#include "engine/platform/paths.h"

namespace game {

namespace {

using namespace AppSettings;

// Writes each problem as it is found and counts it; the count alone decides the result of the run.
// It holds a reference to the stream, which has to outlive it.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Add(const std::string& file, int line, const std::string& message) {
    out_ << file << (line > 0 ? ":" + std::to_string(line) : std::string()) << ": " << message << "\n";
    ++count_;
  }
  int Count() const { return count_; }

 private:
  std::ostream& out_;
  int count_ = 0;
};

// The rows of one file that read cleanly, with their lines.
template <class R>
struct Loaded {
  std::string file;  // the path, as problems name it
  std::string name;  // "enemy.k"
  // Each row with its line in the file, in file order. by_key holds indexes into this vector, not
  // pointers, because the vector moves its rows as it grows.
  std::vector<std::pair<R, int>> rows;
  std::unordered_map<int, std::size_t> by_key;

  // The pointer stays valid only while no row is added, which holds once Load() has returned.
  const R* Find(int key) const {
    auto it = by_key.find(key);
    return it == by_key.end() ? nullptr : &rows[it->second].first;
  }
};

// Reads one table and reports what is wrong inside it, without throwing eng::TableError. A file
// that cannot be read gives an empty table, so rows elsewhere that refer to it are reported as
// well: if weapon.k fails, each enemy's weapon_id counts as a further problem.
template <class R>
Loaded<R> Load(const std::filesystem::path& dir, const std::string& name, Report& report) {
  Loaded<R> table;
  table.name = name;
  table.file = (dir / name).string();
  try {
    const eng::TableFile file = eng::TableFile::Load(dir / name);
    // Comes before any cell is read, since the loop below addresses cells by their index in
    // R::Columns().
    file.RequireColumns(R::Columns());
    for (const eng::TableRow& row : file.Rows()) {
      bool clean = true;
      for (std::size_t col = 0; col < R::Columns().size(); ++col) {
        // Caught for each cell, so a row with three bad cells gives three problems in one run
        // instead of stopping at the first.
        try {
          row.CheckCell(col, R::Columns()[col].type);
        } catch (const eng::TableError& e) {
          report.Add(e.File(), e.Line(), e.Message());
          clean = false;
        }
      }
      // A row with a bad cell is not built into an R. Its id then stays unknown, and references to
      // it are reported too.
      if (!clean) { continue; }
      R parsed(row);
      if (auto it = table.by_key.find(parsed.id); it != table.by_key.end()) {
        report.Add(table.file, row.Line(),
                   "duplicate key " + std::to_string(parsed.id) + " (first at line " +
                       std::to_string(table.rows[it->second].second) + ")");
        continue;
      }
      // The size is taken before the row is added, so it is the index the new row is about to get.
      // Swapping these two lines would make each lookup point one row too far.
      table.by_key.emplace(parsed.id, table.rows.size());
      table.rows.emplace_back(std::move(parsed), row.Line());
    }
    // Asks the file, not table.rows: a file whose rows were all rejected has had its problems
    // reported and is not also called empty.
    if (file.Rows().empty()) { report.Add(table.file, 0, "the table has no rows"); }
  } catch (const eng::TableError& e) { report.Add(e.File(), e.Line(), e.Message()); }
  return table;
}

// Why text is not a usable "x#z" or "x#y#z" position, or nothing when it is.
std::optional<std::string> PositionProblem(const std::string& text) {
  // Splits the way AppSettingsHelper does, but reports what that class lets pass: "1#2#3#4" is a
  // problem here, while the game would get (0, 0, 0).
  const auto pieces = eng::SplitTableText(text, '#');
  if (pieces.size() != 2 && pieces.size() != 3) {
    return "\"" + text + "\" is not a position (x#z or x#y#z)";
  }
  for (auto piece : pieces) {
    float v = 0;
    if (!eng::ParseTableFloat(piece, v)) {
      return "\"" + text + "\": \"" + std::string(piece) + "\" is not a number";
    }
  }
  return std::nullopt;
}

// Reports at the line of the row that holds the reference, not in the table it points to. The
// column text goes in as given, so list columns are passed with a colon: "weapon_id 7: no such id
// in weapon.k", but "enemy_ids: 12: no such id in enemy.k".
template <class R, class T>
void RequireRef(const Loaded<R>& from, int line, const std::string& column, int key, const Loaded<T>& to,
                Report& report) {
  if (to.Find(key) == nullptr) {
    report.Add(from.file, line, column + " " + std::to_string(key) + ": no such id in " + to.name);
  }
}

template <class R>
void RequireRow(const Loaded<R>& table, int key, const std::string& why, Report& report) {
  // A missing row has no line to name, hence the 0; the reason tells the reader who needs the row.
  if (table.Find(key) == nullptr) {
    report.Add(table.file, 0, "no row with id " + std::to_string(key) + " (" + why + ")");
  }
}

// The action list sets how long the other lists must be: each attack, move, down or idle in
// action_arr uses up one entry of the matching time list, and each move also one end position.
void CheckEnemies(const Loaded<EnemySetting>& enemies, const Loaded<WeaponSetting>& weapons, Report& report) {
  for (const auto& [e, line] : enemies.rows) {
    RequireRef(enemies, line, "weapon_id", e.weapon_id, weapons, report);
    if (e.hp <= 0) { report.Add(enemies.file, line, "hp " + std::to_string(e.hp) + " must be above 0"); }
    // Indexed by the action number itself, 1 to 4, with slot 0 unused. An action_arr of 1, 2, 2, 4
    // gives one attack, two moves, no down and one idle.
    int counts[5] = {0, 0, 0, 0, 0};
    for (int action : e.action_arr) {
      // Also guards the array: an action number outside 1..4 is reported and never used as an
      // index.
      if (action < 1 || action > 4) {
        report.Add(
            enemies.file, line,
            "action_arr: " + std::to_string(action) + " is no action (1 attack, 2 move, 3 down, 4 idle)");
      } else {
        ++counts[action];
      }
    }
    const struct {
      const char* column;
      std::size_t size;
      int needed;
      const char* kind;
    } arrays[] = {{"atk_time", e.atk_time.size(), counts[1], "attack"},
                  {"move_time", e.move_time.size(), counts[2], "move"},
                  {"down_time", e.down_time.size(), counts[3], "down"},
                  {"idle_time", e.idle_time.size(), counts[4], "idle"},
                  {"move_endPosArr", e.move_endPosArr.size(), counts[2], "move"}};
    for (const auto& a : arrays) {
      // Only a shortage is a problem; spare entries are accepted. Two moves with a single
      // move_time give "move_time has 1 entries for 2 move actions in action_arr".
      if (a.size < static_cast<std::size_t>(a.needed)) {
        report.Add(enemies.file, line,
                   std::string(a.column) + " has " + std::to_string(a.size) + " entries for " +
                       std::to_string(a.needed) + " " + a.kind + " actions in action_arr");
      }
    }
    // An action that lasts no time is over at once: the enemy's action list moves on while the
    // switch into its state is still running, and the enemy stays in that state with no timer.
    const struct {
      const char* column;
      // A reference to the row's own list, so no times are copied; it is used only within this
      // pass of the loop.
      const std::vector<float>& times;
      int needed;
    } timed[] = {{"atk_time", e.atk_time, counts[1]},
                 {"move_time", e.move_time, counts[2]},
                 {"down_time", e.down_time, counts[3]},
                 {"idle_time", e.idle_time, counts[4]}};
    for (const auto& t : timed) {
      // Stops at the shorter of the two counts: missing entries were reported above, and spare
      // ones are not looked at.
      for (int i = 0; i < t.needed && i < static_cast<int>(t.times.size()); ++i) {
        const float seconds = t.times[static_cast<std::size_t>(i)];
        // Written as "not above 0" so that a NaN is caught as well; a test for seconds <= 0 would
        // let it through.
        if (!(seconds > 0.0F)) {
          std::ostringstream value;
          // The stream prints a zero as "0", where std::to_string would print "0.000000".
          value << seconds;
          report.Add(enemies.file, line,
                     std::string(t.column) + ": entry " + std::to_string(i + 1) + " is " + value.str() +
                         " s; an action must last more than 0 s (the enemy would stay in it for good)");
        }
      }
    }
    // As with the times, only the positions that a move action uses are checked.
    for (int i = 0; i < counts[2] && i < static_cast<int>(e.move_endPosArr.size()); ++i) {
      if (auto p = PositionProblem(e.move_endPosArr[static_cast<std::size_t>(i)])) {
        report.Add(enemies.file, line, "move_endPosArr: " + *p);
      }
    }
  }
}

void CheckWeapons(const Loaded<WeaponSetting>& weapons, const Loaded<BulletSetting>& bullets,
                  Report& report) {
  for (const auto& [w, line] : weapons.rows) {
    RequireRef(weapons, line, "bullet_id", w.bullet_id, bullets, report);
    if (w.attackCd <= 0) { report.Add(weapons.file, line, "attackCd must be above 0 seconds"); }
    if (w.bullet_cnt <= 0) { report.Add(weapons.file, line, "bullet_cnt (magazine) must be above 0"); }
    // Both ends are allowed: 0 and 1 pass, while a percentage such as 25 is reported.
    if (w.crit_prob < 0 || w.crit_prob > 1) { report.Add(weapons.file, line, "crit_prob must lie in 0..1"); }
  }
}

// Checks that a stage's ids exist in the other tables, that its enemies have places to stand, and
// that its target can be reached with the enemies it lists.
void CheckStages(const Loaded<StageSetting>& stages, const Loaded<EnemySetting>& enemies,
                 const Loaded<ExplosiveSetting>& explosives, Report& report) {
  for (const auto& [s, line] : stages.rows) {
    for (int id : s.enemy_ids) { RequireRef(stages, line, "enemy_ids:", id, enemies, report); }
    for (int id : s.explosive_ids) { RequireRef(stages, line, "explosive_ids:", id, explosives, report); }
    // Ids and positions are matched by index, so each enemy id needs a position. Extra positions
    // are accepted, and the loop below does not check them.
    if (s.enemy_posArr.size() < s.enemy_ids.size()) {
      report.Add(stages.file, line,
                 "enemy_posArr has " + std::to_string(s.enemy_posArr.size()) + " positions for " +
                     std::to_string(s.enemy_ids.size()) + " enemy_ids");
    }
    for (std::size_t i = 0; i < s.enemy_ids.size() && i < s.enemy_posArr.size(); ++i) {
      if (auto p = PositionProblem(s.enemy_posArr[i])) {
        report.Add(stages.file, line, "enemy_posArr: " + *p);
      }
    }
    if (auto p = PositionProblem(s.player_pos)) { report.Add(stages.file, line, "player_pos: " + *p); }
    // With three enemy_ids the target may be 1, 2 or 3. A stage without enemies fails whatever its
    // target is, because 1..0 holds no number.
    if (s.target_enemy_num < 1 || s.target_enemy_num > static_cast<int>(s.enemy_ids.size())) {
      report.Add(stages.file, line,
                 "target_enemy_num " + std::to_string(s.target_enemy_num) + " must lie in 1.." +
                     std::to_string(s.enemy_ids.size()) + " (the enemies placed)");
    }
    // The first pair spells out its type because the list takes its element type from there; the
    // braces of the second rely on it. The pairs refer to the row's vectors and do not copy them.
    for (const auto& [column, values] :
         {std::pair<const char*, const std::vector<float>&>{"camera_far_pos", s.camera_far_pos},
          {"camera_near_pos", s.camera_near_pos}}) {
      // Only the number of values is tested, since Load() has already checked that the cells read
      // as their declared type.
      if (values.size() < 2 || values.size() > 3) {
        report.Add(stages.file, line, std::string(column) + " needs 2 or 3 values (x,z or x,y,z)");
      }
    }
  }
}

void CheckExplosives(const Loaded<ExplosiveSetting>& explosives, Report& report) {
  for (const auto& [x, line] : explosives.rows) {
    if (auto p = PositionProblem(x.explosive_posArr)) {
      report.Add(explosives.file, line, "explosive_posArr: " + *p);
    }
    // A blank rotation is allowed, unlike a blank position; one that is filled in must have the
    // same form as a position.
    if (!x.explosive_rotate.empty()) {
      if (auto p = PositionProblem(x.explosive_rotate)) {
        report.Add(explosives.file, line, "explosive_rotate: " + *p);
      }
    }
    if (x.explosive_range <= 0) { report.Add(explosives.file, line, "explosive_range must be above 0"); }
  }
}

// Names the tables hold are checked against the content the game will load them from: a
// misspelt prefab or sound passed the check and failed only in a battle.
class ContentNames {
 public:
  // The given folder is the only root, so a file that exists just in the persistent folder counts
  // as missing.
  explicit ContentNames(const std::filesystem::path& content_root) {
    roots_.Add(content_root, eng::RootKind::Package);
  }

  // name as <folder>/<name><ext>; an empty name is reported only when required.
  template <class R>
  void Require(const Loaded<R>& table, int line, const std::string& column, const std::string& name,
               const std::string& folder, const std::string& ext, const char* kind, bool required,
               Report& report) {
    // Handled before the path is built, since an empty name would otherwise be looked up as
    // "Effect/.prefab".
    if (name.empty()) {
      if (required) {
        report.Add(table.file, line, column + " is empty (a " + std::string(kind) + " is needed)");
      }
      return;
    }
    const std::string path = folder + "/" + name + ext;
    std::string why;
    // Find() can throw as well as come back empty. Either way it becomes one reported problem,
    // with the exception's text as the reason, and the check goes on to the next name.
    try {
      if (roots_.Find(path)) { return; }
      why = "not found";
    } catch (const std::exception& e) { why = e.what(); }
    report.Add(table.file, line,
               column + " \"" + name + "\": no " + kind + " " + path + " in the content (" + why + ")");
  }

 private:
  eng::ResourceRoots roots_;
};

// Ties each name column to the folder and extension it is looked up with, and to whether it may be
// blank. Effects, the gold prefab and the animation clips may be; the objects themselves, the
// scenes and the sounds may not. A new name column in a table needs a call here, or its names go
// unchecked.
void CheckNames(const std::filesystem::path& content_root, const Loaded<BulletSetting>& bullets,
                const Loaded<EnemySetting>& enemies, const Loaded<ExplosiveSetting>& explosives,
                const Loaded<GlobalSetting>& globals, const Loaded<GlobalSelfSetting>& global_self,
                const Loaded<MusicSetting>& music, const Loaded<StageSetting>& stages,
                const Loaded<WeaponSetting>& weapons, Report& report) {
  ContentNames names(content_root);
  const std::string prefab = ".prefab";
  for (const auto& [b, line] : bullets.rows) {
    names.Require(bullets, line, "prefab_name", b.prefab_name, "Bullets", prefab, "prefab", true, report);
  }
  for (const auto& [e, line] : enemies.rows) {
    names.Require(enemies, line, "enemy_prefab", e.enemy_prefab, "Enemies", prefab, "prefab", true, report);
    names.Require(enemies, line, "beHitEffectPrefab", e.beHitEffectPrefab, "Effect", prefab, "prefab", false,
                  report);
  }
  for (const auto& [x, line] : explosives.rows) {
    // Explosive prefabs are looked up in the Enemies folder, the same one as the enemies' own.
    names.Require(explosives, line, "explosive_prefabs", x.explosive_prefabs, "Enemies", prefab, "prefab",
                  true, report);
    names.Require(explosives, line, "effect_prefab", x.effect_prefab, "Effect", prefab, "prefab", false,
                  report);
    names.Require(explosives, line, "bomb_before_anim", x.bomb_before_anim, "Anims", ".anim", "clip", false,
                  report);
    names.Require(explosives, line, "bomb_after_anim", x.bomb_after_anim, "Anims", ".anim", "clip", false,
                  report);
  }
  for (const auto& [g, line] : globals.rows) {
    names.Require(globals, line, "play_hit_empty_effect_prefab", g.play_hit_empty_effect_prefab, "Effect",
                  prefab, "prefab", false, report);
    names.Require(globals, line, "gold_prefab_name", g.gold_prefab_name, "Effect", prefab, "prefab", false,
                  report);
  }
  for (const auto& [p, line] : global_self.rows) {
    names.Require(global_self, line, "player_prefab", p.player_prefab, "Player", prefab, "prefab", true,
                  report);
  }
  for (const auto& [m, line] : music.rows) {
    // The table holds the name without its extension: "click" would be looked up as
    // Music/click.mp3.
    names.Require(music, line, "music", m.music, "Music", ".mp3", "sound", true, report);
  }
  for (const auto& [st, line] : stages.rows) {
    names.Require(stages, line, "scene_prefab", st.scene_prefab, "Scene", prefab, "prefab", true, report);
  }
  for (const auto& [w, line] : weapons.rows) {
    names.Require(weapons, line, "prefab", w.prefab, "Weapons", prefab, "prefab", true, report);
  }
}

}  // namespace

// Checks against the content of the running installation; the other overload takes a content
// folder of the caller's choice.
int RunTablesCheck(const std::filesystem::path& config_dir, std::ostream& out) {
  return RunTablesCheck(config_dir, eng::Paths::ContentPath(), out);
}

// Loads all the tables first and compares them afterwards, because the references cross between
// files. Nothing stops at the first problem, so one run lists them all. Returns 0 when there are
// none, else 1.
int RunTablesCheck(const std::filesystem::path& config_dir, const std::filesystem::path& content_root,
                   std::ostream& out) {
  Report report(out);
  const auto bullets = Load<BulletSetting>(config_dir, "bullet.k", report);
  const auto enemies = Load<EnemySetting>(config_dir, "enemy.k", report);
  const auto explosives = Load<ExplosiveSetting>(config_dir, "explosive.k", report);
  const auto globals = Load<GlobalSetting>(config_dir, "global.k", report);
  const auto global_self = Load<GlobalSelfSetting>(config_dir, "global_self.k", report);
  const auto music = Load<MusicSetting>(config_dir, "music.k", report);
  const auto stages = Load<StageSetting>(config_dir, "stage.k", report);
  const auto weapons = Load<WeaponSetting>(config_dir, "weapon.k", report);

  // Ids that are needed whether or not another table mentions them, so the reference checks would
  // not notice their absence.
  RequireRow(globals, 1, "the game reads row 1", report);
  RequireRow(global_self, 1, "the player: the game reads row 1", report);
  RequireRow(music, 1, "lobby music", report);
  RequireRow(music, 7, "button click", report);
  // Goes through every row of the table, not just row 1, which the call above requires.
  for (const auto& [p, line] : global_self.rows) {
    RequireRef(global_self, line, "weapon_id", p.weapon_id, weapons, report);
    if (p.hp <= 0) { report.Add(global_self.file, line, "hp must be above 0"); }
  }
  CheckEnemies(enemies, weapons, report);
  CheckWeapons(weapons, bullets, report);
  CheckStages(stages, enemies, explosives, report);
  CheckExplosives(explosives, report);
  CheckNames(content_root, bullets, enemies, explosives, globals, global_self, music, stages, weapons,
             report);

  // By now each problem has its own line in the output; this adds the total and the folder.
  if (report.Count() > 0) {
    out << report.Count() << (report.Count() == 1 ? " problem" : " problems") << " in the tables of "
        << config_dir.string() << "\n";
    return 1;
  }
  // Only cleanly read rows are counted, but this point is reached only without problems, so the
  // sum covers every row of the eight files.
  const std::size_t rows = bullets.rows.size() + enemies.rows.size() + explosives.rows.size() +
                           globals.rows.size() + global_self.rows.size() + music.rows.size() +
                           stages.rows.size() + weapons.rows.size();
  out << "tables OK: 8 tables, " << rows << " rows in " << config_dir.string() << "\n";
  return 0;
}

}  // namespace game
