// Modal blocker component.
#include "client/ui/modal_blocker.h"

#include <memory>

#include "engine/ui/ui_graph.h"
#include "engine/ui/ui_root.h"

namespace game {

// Builds the sheet in code: a black rectangle sized to the UI root, and tied to it by a size
// relation, goes into a new component. AbsPopup::InitAll runs last, when display is already
// complete.
void ModalBlocker::InitAll() {
  auto& root = eng::ui::UIRoot::Inst();
  display = std::make_shared<eng::ui::UIComponent>();
  display->SetName("ModalBlocker");
  auto graph = std::make_shared<eng::ui::UIGraph>();
  graph->SetSize(root.width(), root.height());
  graph->AddRelation(&root, eng::ui::RelationType::Size);
  graph->DrawRect(root.width(), root.height(), 0.0F, eng::ui::Color::Black(), eng::ui::Color::Black());
  graph->SetAlpha(0.6F);
  display->AddChild(graph);
  AbsPopup::InitAll();
}

}  // namespace game
