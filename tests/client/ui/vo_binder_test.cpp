// Value binding: what each widget kind receives, callbacks of the four forms, duplicates,
// names the object lacks, and field names that bind but do not unbind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/vo_binder.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_loader.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_slider.h"
#include "engine/ui/ui_text_field.h"
#include "tests/client/ui/ui_client_fixture.h"

namespace clientui_test {

using game::VOBindTarget;
using game::VOValue;

// Binds the values of a small hero object to live widgets and callbacks and checks what reaches
// them. VOHero publishes getters and one plain field by name through its accessor table. The tests
// change the members directly, and Refresh then reads the named value again and hands it to
// whatever is bound under that name. Bindings that are refused or do not fit show up in the log
// that the fixture captures.
class VOHero : public game::VOBinder {
 public:
  int gold() const { return gold_; }
  const std::string& title() const { return title_; }
  bool alive() const { return alive_; }
  double hp() const { return hp_; }
  eng::ui::TexturePtr face() const { return face_; }
  std::string name = "hero";  // a plain field
  int gold_ = 5;
  std::string title_ = "ui://Common/img_star";
  bool alive_ = true;
  double hp_ = 75.5;
  eng::ui::TexturePtr face_;

 protected:
  // The table is a function static, built on the first call and shared by all VOHero objects. That
  // works because it holds member pointers, not values, so it must not capture anything from one
  // instance.
  const game::VOAccessorTable& Accessors() const override {
    static const game::VOAccessorTable table = game::VOAccessorTable()
                                                   .Property("gold", &VOHero::gold)
                                                   .Property("title", &VOHero::title)
                                                   .Property("alive", &VOHero::alive)
                                                   .Property("hp", &VOHero::hp)
                                                   .Property("face", &VOHero::face)
                                                   .Field("name", &VOHero::name);
    return table;
  }
};

class VOBinderTest : public UiClientTest {};

TEST_F(VOBinderTest, EachWidgetKindTakesTheValueItsWay) {
  VOHero vo;
  auto label = std::make_shared<eng::ui::UILabel>();
  auto plain = std::make_shared<eng::ui::UITextField>();
  auto templated = std::make_shared<eng::ui::UITextField>();
  // The text holds a placeholder named v with the default 0. The binding fills the placeholder
  // instead of replacing the whole text, so gold 42 displays as "Gold: 42", while the plain field
  // shows just "42".
  templated->SetText("Gold: {v=0}");
  auto shown = std::make_shared<eng::ui::UIImage>();
  auto pictured = std::make_shared<eng::ui::UIImage>();
  auto loader = std::make_shared<eng::ui::UILoader>();
  auto bar = std::make_shared<eng::ui::UIProgressBar>();
  auto slider = std::make_shared<eng::ui::UISlider>();
  auto button = std::make_shared<eng::ui::UIButton>();
  vo.bind("gold", label);
  vo.bind("gold", plain);
  vo.bind("gold", templated);
  vo.bind("alive", shown);
  vo.bind("face", pictured);
  vo.bind("title", loader);
  vo.bind("hp", bar);
  vo.bind("gold", slider);
  vo.bind("alive", button);

  // These are plain assignments that notify nobody, so the widgets learn of them only through the
  // Refresh calls below. The title and hp keep their initial values and are refreshed as well.
  vo.gold_ = 42;
  vo.alive_ = false;
  vo.face_ = std::make_shared<eng::ui::Texture>(eng::ui::Texture{"face.png", 64, 32, {}, 0});
  for (const char* prop : {"gold", "alive", "face", "title", "hp"}) { vo.Refresh(prop); }

  EXPECT_EQ(label->title(), "42");
  EXPECT_EQ(plain->text(), "42");
  EXPECT_EQ(templated->displayText(), "Gold: 42");
  EXPECT_FALSE(shown->visible());
  EXPECT_EQ(pictured->sprite().texture, vo.face_);
  // The texture is 64 by 32, and the sprite made from it is expected to span its full width.
  EXPECT_FLOAT_EQ(pictured->sprite().rect.width, 64.0F);
  EXPECT_EQ(loader->url(), "ui://Common/img_star");
  EXPECT_DOUBLE_EQ(bar->value(), 75.5);
  EXPECT_DOUBLE_EQ(slider->value(), 42.0);
  EXPECT_FALSE(button->visible());  // a button is a label here, but takes a flag as visibility
  // The flag must not also be written as text, so the title stays empty.
  EXPECT_EQ(button->title(), "");
}

TEST_F(VOBinderTest, CallbacksDuplicatesAndNamesTheObjectLacks) {
  VOHero vo;
  std::vector<std::string> calls;
  // An id is made from the address of calls and a number. The same number gives an equal id, which
  // is how a duplicate is provoked below.
  const auto key = [&](std::size_t n) { return game::CallbackId::Token(&calls, n); };
  vo.bind("gold", VOBindTarget::Action(key(1), [&] { calls.push_back("plain"); }));
  vo.bind("gold", VOBindTarget::ActionBinder(key(2), [&](game::VOBinder& b) {
            calls.push_back("binder " + game::VOValueText(b.GetValue("gold")));
          }));
  vo.bind("gold", VOBindTarget::ActionValue(
                      key(3), [&](const VOValue& v) { calls.push_back("value " + game::VOValueText(v)); }));
  vo.bind("gold", VOBindTarget::ActionValueBinder(key(4), [&](const VOValue& v, game::VOBinder& b) {
            calls.push_back("both " + game::VOValueText(v) + (&b == &vo ? " vo" : " ?"));
          }));
  // The callback's form differs from the one first bound under key 2, but the id alone decides, so
  // "again" never appears in calls.
  vo.bindAction("gold", key(2), [&](game::VOBinder&) { calls.push_back("again"); });  // same key: not added
  auto label = std::make_shared<eng::ui::UILabel>();
  vo.bind("gold", label);
  vo.bind("gold", label);
  vo.gold_ = 9;
  vo.Refresh("gold");
  // One refresh runs the callbacks in the order they were bound, each seeing the new gold of 9.
  EXPECT_EQ(calls, (std::vector<std::string>{"plain", "binder 9", "value 9", "both 9 vo"}));
  // Four callbacks plus one label make five; the repeated key and the second bind of the same
  // label add nothing.
  EXPECT_EQ(vo.dictBindInfo.at("gold")->size(), 5U);

  vo.bind("mana", label);
  EXPECT_TRUE(LogContains("VOBind bind Warning vo doesnt have the prop:mana"));
  // A field binds and refreshes, but unbinding it is refused.
  auto name_text = std::make_shared<eng::ui::UITextField>();
  // With true as the last argument the widget has its value right after bind, without a Refresh.
  vo.bind("name", name_text, true);
  EXPECT_EQ(name_text->text(), "hero");
  vo.unbind("name", name_text.get());
  EXPECT_TRUE(LogContains("VOBind unbind Warning vo doesnt have the prop:name"));
  EXPECT_EQ(vo.dictBindInfo.at("name")->size(), 1U);

  vo.unbind("gold", label.get());
  EXPECT_EQ(vo.dictBindInfo.at("gold")->size(), 4U);
  const auto clone = vo.CloneBindInfo();
  // This compares the pointers to the lists, not their contents.
  EXPECT_EQ(clone.at("gold"), vo.dictBindInfo.at("gold"));  // lists are shared
  vo.unbindAll("gold");
  EXPECT_EQ(vo.dictBindInfo.count("gold"), 0U);
  vo.UpdateBindInfo(clone);
  // The clone was taken after the label was unbound, so the restored list holds just the four
  // callbacks. Emptying calls first makes the count below come from this refresh alone.
  calls.clear();
  vo.Refresh("gold");
  EXPECT_EQ(calls.size(), 4U);
  vo.ClearBindInfo();
  vo.Refresh("gold");
  // Still four, because after ClearBindInfo a refresh finds nothing to run.
  EXPECT_EQ(calls.size(), 4U);
  EXPECT_EQ(game::VOValueText(vo.GetValue("hp")), "75.5");
  // A name without an accessor yields the empty alternative of the value instead of throwing.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(vo.GetValue("none")));
}

TEST_F(VOBinderTest, AWrongValueTypeForABarIsReportedNotApplied) {
  VOHero vo;
  auto bar = std::make_shared<eng::ui::UIProgressBar>();
  // A starting value other than zero shows that the string title left the bar alone rather than
  // resetting it.
  bar->SetValue(10);
  vo.bind("title", bar, true);
  EXPECT_DOUBLE_EQ(bar->value(), 10.0);
  EXPECT_TRUE(LogContains("VOBind: title of UIProgressBar is not a number"));
  // A widget that is gone is skipped.
  auto label = std::make_shared<eng::ui::UILabel>();
  vo.bind("gold", label);
  label.reset();
  // There is nothing left to inspect, so the test passes by getting through this refresh.
  vo.Refresh("gold");
}

}  // namespace clientui_test
