// Text: template variables ({v=0}), measurement with the real font (CJK included, width
// growing with size, several lines, bad UTF-8), a missing font reported once with an
// estimate, and text fields sizing and aligning themselves from the measure.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "engine/ui/font_registry.h"
#include "engine/ui/text_measurer.h"
#include "engine/ui/ui_text_field.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ui_test {

using eng::ui::TextMeasurer;
using eng::ui::UITextField;

TEST(TextTemplate, ExpandsVariablesAndLeavesOtherBraces) {
  struct Case {
    const char* text;
    eng::ui::TemplateVars vars;
    const char* expected;
  };
  const Case cases[] = {
      {"{v=0}", {}, "0"},
      {"HP {v=0}/{m=100}", {{"v", "35"}}, "HP 35/100"},
      {"{v}", {{"v", "x"}}, "x"},
      {"{v}", {}, "{v}"},
      {"KILL {0}", {}, "KILL {0}"},
      {"{ v=1}", {{"v", "9"}}, "{ v=1}"},
      {"{v=open", {{"v", "9"}}, "{v=open"},
      {"{}{=}", {}, "{}{=}"},
      {"金币 {gold=0} 枚", {{"gold", "120"}}, "金币 120 枚"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(eng::ui::ExpandTemplate(c.text, c.vars), c.expected);
  }
}

class TextTest : public UiTest {
 protected:
  ~TextTest() override {
    eng::ui::FontRegistry::Unregister("Missing");
    TextMeasurer::ClearCache();
  }
};

TEST_F(TextTest, VariablesShowOnlyAfterFlush) {
  UITextField field;
  field.SetText("HP {v=0}");
  EXPECT_EQ(field.displayText(), "HP 0");
  field.SetVar("v", "35");
  EXPECT_EQ(field.displayText(), "HP 0");
  field.FlushVars();
  EXPECT_EQ(field.displayText(), "HP 35");
  EXPECT_EQ(field.text(), "HP {v=0}");
  field.SetText("{v=1} left");  // flushed values stay for a new text
  EXPECT_EQ(field.displayText(), "35 left");
}

// One field given text after text, as a recycled list row is: its reused buffers never show
// a rest of an earlier, longer text, and a text taken from the field itself survives the copy.
TEST_F(TextTest, ARecycledFieldShowsExactlyEachNewText) {
  UITextField field;
  field.SetAutoSize(eng::ui::AutoSizeType::Both);
  const std::string long_line(300, 'w');
  field.SetText(long_line);
  const float long_width = field.width();
  const struct {
    std::string text;
    std::string shown;
  } steps[] = {
      {"ab", "ab"}, {"", ""}, {"HP {v=7}", "HP 7"}, {long_line + "{x}", long_line + "{x}"}, {"i", "i"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text.substr(0, 12));
    field.SetText(step.text);
    EXPECT_EQ(field.text(), step.text);
    EXPECT_EQ(field.displayText(), step.shown);
  }
  EXPECT_LT(field.width(), long_width) << "measured from the new text only";
  field.SetText(long_line);
  field.SetText(std::string_view(field.text()).substr(100, 5));  // a view into the field's own text
  EXPECT_EQ(field.displayText(), "wwwww");
}

TEST_F(TextTest, MeasuresWithTheDefaultFont) {
  const std::string font = eng::ui::FontRegistry::kDefaultFontName;
  EXPECT_EQ(eng::ui::FontRegistry::Resolve(font).file, eng::ui::FontRegistry::kDefaultFontFile);
  const auto cjk12 = TextMeasurer::Measure(font, 12, "击杀敌人");
  const auto cjk24 = TextMeasurer::Measure(font, 24, "击杀敌人");
  EXPECT_GT(cjk12.width, 0.0F);
  EXPECT_NEAR(cjk24.width, cjk12.width * 2.0F, 0.01F);  // advances scale with the size
  EXPECT_NEAR(cjk12.width, 48.0F, 4.0F);                // CJK glyphs are about one em wide
  const auto latin = TextMeasurer::Measure(font, 24, "iiii");
  EXPECT_LT(latin.width, cjk24.width);  // real advances, not a fixed width
  const auto two_lines = TextMeasurer::Measure(font, 20, "ab\nabcd", 0.0F, 3.0F);
  EXPECT_NEAR(two_lines.height, 2.0F * TextMeasurer::LineHeight(font, 20) + 3.0F, 1e-3);
  EXPECT_NEAR(two_lines.width, TextMeasurer::Measure(font, 20, "abcd").width, 1e-3);
  EXPECT_FLOAT_EQ(TextMeasurer::Measure(font, 20, "").width, 0.0F);
  const auto bad =
      TextMeasurer::Measure(font, 20, std::string("a\xC3\x28\xF0\x9F", 5));  // broken and cut-off sequences
  EXPECT_GT(bad.width, 0.0F);
  EXPECT_EQ(LogCount("could not be opened"), 0);
}

TEST_F(TextTest, MissingFontIsReportedOnceAndEstimated) {
  eng::ui::FontRegistry::RegisterFile("Missing", "/nonexistent/font.ttf");
  const auto a = TextMeasurer::Measure("Missing", 20, "ab击");
  const auto b = TextMeasurer::Measure("Missing", 20, "ab击");
  EXPECT_FLOAT_EQ(a.width, 40.0F);  // half the size per Latin glyph, the full size per CJK glyph
  EXPECT_FLOAT_EQ(b.width, a.width);
  EXPECT_EQ(LogCount("/nonexistent/font.ttf"), 1);
}

TEST_F(TextTest, FieldSizesAndAlignsFromTheMeasure) {
  UITextField field;
  field.SetFontSize(24);
  field.SetText("胜利 Victory");
  const auto measured = TextMeasurer::Measure(eng::ui::UIConfig::defaultFont, 24, "胜利 Victory", 0.0F, 3.0F);
  EXPECT_FLOAT_EQ(field.width(), std::ceil(measured.width));
  EXPECT_FLOAT_EQ(field.textWidth(), measured.width);
  const float short_width = field.width();
  field.SetText("胜利 Victory!!!");
  EXPECT_GT(field.width(), short_width);

  field.SetAutoSize(eng::ui::AutoSizeType::None);
  field.SetSize(400, 100);
  field.SetAlign(eng::ui::AlignType::Center);
  field.SetVerticalAlign(eng::ui::VertAlignType::Bottom);
  EXPECT_NEAR(field.TextOffset().x, (400.0F - field.textWidth()) * 0.5F, 1e-3);
  EXPECT_NEAR(field.TextOffset().y, 100.0F - field.textHeight(), 1e-3);
  field.SetAlign(eng::ui::AlignType::Right);
  EXPECT_NEAR(field.TextOffset().x, 400.0F - field.textWidth(), 1e-3);
}

}  // namespace ui_test
