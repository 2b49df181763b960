// A controller: a named set of pages of a component with one selected page. Display gears of
// the component's children show or hide them by the selected page; buttons use a controller
// named "button" (pages "up" and "down") for their pressed look.
#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.h"

namespace eng::ui {

class Controller {
 public:
  explicit Controller(std::string name, std::vector<std::string> pages = {});

  const std::string& name() const { return name_; }
  int pageCount() const { return static_cast<int>(pages_.size()); }
  const std::vector<std::string>& pageNames() const { return pages_; }
  void AddPage(std::string name);
  int PageIndex(const std::string& page_name) const;  // -1 when absent

  // -1 while the controller has no pages.
  int selectedIndex() const { return selected_; }
  int previousIndex() const { return previous_; }
  // Out of range is refused with an error naming the controller; the selection stays.
  void SetSelectedIndex(int index);
  std::string selectedPage() const;
  void SetSelectedPage(const std::string& page_name);

  // Raised after the selection changed (not when set to the page already selected).
  Signal<Controller&> onChanged;

 private:
  std::string name_;
  std::vector<std::string> pages_;
  int selected_ = -1;
  int previous_ = -1;
};

}  // namespace eng::ui
