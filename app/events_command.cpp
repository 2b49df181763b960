// The event file as a table.
#include "app/events_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "client/services/event_record.h"
#include "client/services/local_event_file.h"
#include "engine/platform/paths.h"

namespace parapet {

namespace {

// One table line; the cells are all text, so column widths are plain byte counts.
struct Row {
  std::string time, service, event, params;
};

// False when the file cannot be opened; bad lines are counted in *bad.
bool ReadFile(const std::filesystem::path& file, std::vector<Row>* rows, int* bad, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << file.string() << ": cannot be read\n";
    return false;
  }
  std::string line;
  int line_no = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so the number reported on err is the line's real place in the
    // file.
    ++line_no;
    // The binary stream can leave the carriage return of a CRLF file in place, and a line holding
    // only that must count as blank.
    if (!line.empty() && line.back() == '\r') { line.pop_back(); }
    if (line.empty()) { continue; }
    game::EventRecord r;
    std::string error;
    if (!game::DecodeEventLine(line, &r, &error)) {
      err << file.string() << ":" << line_no << ": " << error << "\n";
      ++*bad;
      continue;
    }
    std::string params;
    // Joins the parameters into one cell: a=1 followed by b=2 becomes "a=1, b=2".
    for (const auto& [name, value] : r.params) {
      if (!params.empty()) { params += ", "; }
      params.append(name).append("=").append(value);
    }
    // A call without an event name shows the call, in brackets.
    rows->push_back(Row{r.time, r.service, r.event.empty() ? "[" + r.call + "]" : r.event, params});
  }
  return true;
}

}  // namespace

int RunEventsCommand(const std::string& file, std::ostream& out, std::ostream& err) {
  std::vector<std::filesystem::path> files;
  if (!file.empty()) {
    files.emplace_back(file);
  } else {
    const std::filesystem::path folder = eng::Paths::PersistentDataPath();
    std::error_code ec;
    // A missing rolled file is normal and is passed over, while the current file is listed
    // unconditionally, so its absence is reported by ReadFile and gives status 1.
    if (std::filesystem::exists(folder / game::LocalEventFile::kRolledFileName, ec)) {
      files.push_back(folder / game::LocalEventFile::kRolledFileName);
    }
    files.push_back(folder / game::LocalEventFile::kFileName);
  }
  std::vector<Row> rows;
  int bad = 0;
  bool readable = true;
  // ReadFile stands to the left of && so that it still runs after an earlier file failed.
  for (const auto& f : files) { readable = ReadFile(f, &rows, &bad, err) && readable; }

  const Row header{"time", "service", "event", "parameters"};
  std::size_t w_time = header.time.size(), w_service = header.service.size(), w_event = header.event.size();
  for (const Row& r : rows) {
    w_time = std::max(w_time, r.time.size());
    w_service = std::max(w_service, r.service.size());
    w_event = std::max(w_event, r.event.size());
  }
  const auto print = [&](const Row& r) {
    // Each width is the maximum over header and rows, so these unsigned subtractions cannot wrap.
    // In a time column 10 wide, the 4 letters of the header are followed by 8 spaces.
    out << r.time << std::string(w_time - r.time.size() + 2, ' ') << r.service
        << std::string(w_service - r.service.size() + 2, ' ') << r.event;
    if (!r.params.empty()) { out << std::string(w_event - r.event.size() + 2, ' ') << r.params; }
    out << "\n";
  };
  print(header);
  for (const Row& r : rows) { print(r); }
  out << rows.size() << " event(s)\n";
  // The good rows have been printed even when this returns 1.
  return readable && bad == 0 ? 0 : 1;
}

}  // namespace parapet
