// The layer stack under the UI root.
#include "client/ui/game_view.h"

#include "client/core/game_params.h"

namespace game {

// Builds seven full-screen containers and stacks them under the UI root, then serves as the place
// where other code adds and removes its UI objects. The constructor runs Init, so the layer
// pointers are set before the inline Add and Rem methods dereference them. The layers are shared
// with the root while the root itself is held weakly, so teardown and touch locking do nothing
// once the root is gone.
GameView::GameView() { Init(); }

GameView::~GameView() {
  auto root = root_.lock();
  if (!root) { return; }
  for (const auto& layer :
       {layerBg, layerFace, layerPanel, layerAlert, layerBroadcast, layerGuid, layerConnectingTip}) {
    if (layer) { root->RemoveChild(layer.get()); }
  }
}

void GameView::Init() {
  auto root = eng::ui::UIRoot::InstShared();
  root_ = root;
  root->SetContentScaleFactor(GameParams::UI_DESIGN_WIDTH, GameParams::UI_DESIGN_HEIGH);
  FactScreenScale = static_cast<float>(root->screenWidth() / GameParams::UI_DESIGN_WIDTH);
  // Creation order is stacking order: MakeLayer appends each layer to the root, so a later one
  // lies over the earlier ones.
  layerBg = MakeLayer("LayerBg");
  layerFace = MakeLayer("LayerFace");
  layerPanel = MakeLayer("LayerPanel");
  layerAlert = MakeLayer("LayerAlert");
  layerBroadcast = MakeLayer("LayerBroadcast");
  layerGuid = MakeLayer("LayerGuid");
  layerConnectingTip = MakeLayer("LayerConnectingTip");
}

eng::ui::UIComponentPtr GameView::MakeLayer(const char* name) {
  auto root = root_.lock();
  auto layer = std::make_shared<eng::ui::UIComponent>();
  layer->SetName(name);
  // The relation added below follows later size changes, so the starting size has to be copied
  // from the root here.
  layer->SetSize(root->width(), root->height());
  layer->SetOpaque(false);
  // Stays full-screen when the screen changes size.
  layer->AddRelation(root.get(), eng::ui::RelationType::Size);
  root->AddChild(layer);
  return layer;
}

void GameView::Lock() {
  if (auto root = root_.lock()) { root->SetTouchable(false); }
}

void GameView::Unlock() {
  if (auto root = root_.lock()) { root->SetTouchable(true); }
}

void GameView::AddConnectingTip(const eng::ui::UIObjectPtr& ui) {
  ui->SetSize(layerConnectingTip->width(), layerConnectingTip->height());
  layerConnectingTip->AddChild(ui);
}

}  // namespace game
