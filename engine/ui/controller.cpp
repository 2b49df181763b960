// Controller pages and selection.
#include "engine/ui/controller.h"

#include <utility>

#include "engine/log/log.h"

namespace eng::ui {

// Holds an ordered list of page names and the selected index, which is -1 only while the list is
// empty. Selection by name looks up the index and then takes the same path as selection by index,
// where the range check and the change signal sit.
Controller::Controller(std::string name, std::vector<std::string> pages)
    : name_(std::move(name)), pages_(std::move(pages)) {
  if (!pages_.empty()) { selected_ = 0; }
}

void Controller::AddPage(std::string name) {
  pages_.push_back(std::move(name));
  // The first page becomes selected without raising onChanged, and previous_ stays -1.
  if (selected_ < 0) { selected_ = 0; }
}

// With duplicate names the first page wins.
int Controller::PageIndex(const std::string& page_name) const {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] == page_name) { return static_cast<int>(i); }
  }
  return -1;
}

void Controller::SetSelectedIndex(int index) {
  if (index < 0 || index >= pageCount()) {
    log::Error("Controller '" + name_ + "': page index " + std::to_string(index) + " is out of range (" +
               std::to_string(pageCount()) + " pages)");
    return;
  }
  if (index == selected_) { return; }
  previous_ = selected_;
  selected_ = index;
  // Emitted last, so listeners already see the new index and the previous one.
  onChanged.Emit(*this);
}

std::string Controller::selectedPage() const {
  return selected_ >= 0 ? pages_[static_cast<size_t>(selected_)] : std::string();
}

void Controller::SetSelectedPage(const std::string& page_name) {
  const int index = PageIndex(page_name);
  if (index < 0) {
    log::Error("Controller '" + name_ + "': no page named '" + page_name + "'");
    return;
  }
  SetSelectedIndex(index);
}

}  // namespace eng::ui
