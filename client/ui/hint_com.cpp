// A pooled hint.
#include "client/ui/hint_com.h"

#include <memory>
#include <utility>

#include "client/diagnostics/log_w.h"
#include "client/resources/type_ui_package.h"
#include "engine/ui/transition.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_text_field.h"

namespace game {

namespace {

// Used when the "Common" package is not loaded, so a hint still reads: a dark bar with the
// text that fades in, stays and fades out.
eng::ui::UIComponentPtr MakeFallbackHint() {
  auto com = std::make_shared<eng::ui::UIComponent>();
  com->SetName("ComHint");
  com->SetSize(480.0F, 60.0F);
  auto title = std::make_shared<eng::ui::UITextField>();
  title->SetName("title");
  // Auto-sizing is off so that the text box keeps the full bar size; the centre and middle
  // alignment then work against the bar and not against the text's own bounds.
  title->SetAutoSize(eng::ui::AutoSizeType::None);
  title->SetSize(480.0F, 60.0F);
  title->SetFontSize(28.0F);
  title->SetAlign(eng::ui::AlignType::Center);
  title->SetVerticalAlign(eng::ui::VertAlignType::Middle);
  title->SetColor(eng::ui::Color::White());
  com->AddChild(title);
  eng::ui::TransitionItem fade_in;
  fade_in.tween = true;
  fade_in.duration = 0.2F;
  fade_in.start.a = 0.0F;
  fade_in.end.a = 1.0F;
  // The copy keeps the tween flag and the 0.2 duration. The alpha rises from 0 to 0.2, holds at 1
  // until 1.4 and is back at 0 at 1.6.
  eng::ui::TransitionItem fade_out = fade_in;
  fade_out.time = 1.4F;
  fade_out.start.a = 1.0F;
  fade_out.end.a = 0.0F;
  // The name must match the one that Reset and Stop look up, so that both kinds of component play
  // through the same path.
  com->AddTransition(std::make_shared<eng::ui::Transition>(
      com.get(), "b_t_show", std::vector<eng::ui::TransitionItem>{fade_in, fade_out}));
  com->FinishConstruct();
  return com;
}

}  // namespace

// Probes for the package item before creating it and builds the plain bar when the item is absent
// or is not a component. After this view_ is never null, which the other methods rely on.
HintCom::HintCom() {
  if (eng::ui::UIPackage::GetItemByURL("ui://Common/ComHint") != nullptr) {
    view_ = std::dynamic_pointer_cast<eng::ui::UIComponent>(
        eng::ui::UIPackage::CreateObject(std::string(TypeUiPackage::Common), "ComHint"));
  }
  if (!view_) {
    LogW::Warning("HintCom: item ComHint of package Common is not loaded; a plain hint is used");
    view_ = MakeFallbackHint();
  }
  view_->SetTouchable(false);
}

HintCom::~HintCom() {
  // Raises the serial before the component goes, so a late completion does not run its callback.
  Stop();
  view_->Dispose();
}

std::string HintCom::Text() const {
  auto* title = view_->GetChild("title");
  if (auto* field = dynamic_cast<eng::ui::UITextField*>(title)) { return field->text(); }
  if (auto* label = dynamic_cast<eng::ui::UILabel*>(title)) { return label->title(); }
  return {};
}

void HintCom::Reset(const std::string& content, std::function<void()> on_complete) {
  // Each show takes its own number. If this show is 5 and Stop raises the counter to 6, the
  // completion holding 5 returns without effect.
  const uint64_t serial = ++show_serial_;
  ++showTipsCount;
  auto* title = view_->GetChild("title");
  if (auto* field = dynamic_cast<eng::ui::UITextField*>(title)) {
    field->SetText(content);
  } else if (auto* label = dynamic_cast<eng::ui::UILabel*>(title)) {
    label->SetTitle(content);
  }
  // The slot offset below is added to the current y, so a reused hint must be centred again or it
  // would drift with every show.
  view_->Center();
  // With a height of 60, counts 1, 2 and 3 give offsets of -40, 20 and -100 from the centred
  // position; count 4 is back at -40.
  view_->SetY(view_->y() + view_->height() * static_cast<float>(showTipsCount % MaxShow) - 100.0F);
  auto done = [this, serial, on_complete = std::move(on_complete)] {
    // A hint given back early (Clear) or shown again must not complete twice.
    if (serial != show_serial_) { return; }
    // The number is used up before the callback runs, because the callback may hand this hint back
    // for reuse.
    ++show_serial_;
    if (on_complete) { on_complete(); }
  };
  eng::ui::Transition* show = view_->GetTransition("b_t_show");
  if (show == nullptr) {
    LogW::Error("HintCom: the hint component has no transition b_t_show");
    // With nothing to play, the hint completes at once, inside Reset, so its owner gets it back
    // instead of waiting for an end that never comes.
    done();
    return;
  }
  show->Play(1, 0.0F, std::move(done));
}

void HintCom::Stop() {
  // Raised first, so a completion delivered while the transition stops already counts as stale.
  ++show_serial_;
  if (eng::ui::Transition* show = view_->GetTransition("b_t_show")) { show->Stop(true, false); }
}

}  // namespace game
