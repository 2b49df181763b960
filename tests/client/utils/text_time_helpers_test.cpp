// Text, time, sensitive-word and collection helpers.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "client/utils/list_extends.h"
#include "client/utils/sensitive_def.h"
#include "client/utils/string_utils.h"
#include "client/utils/time_utils.h"
#include "engine/log/log.h"

namespace game {
namespace {

// Checks the text, time, word-filter and collection helpers, mostly by running tables of inputs
// and expected outputs through one function at a time. Two tests touch state shared by the whole
// process: the time test switches the TZ variable and puts it back, and the word-filter test hooks
// a log handler that writes into a local list and must come off before that list dies. The
// collection tests follow a small list through changes made in place and use empty lists to show
// the no-value result.
TEST(StringUtils, ChineseNumeralsAreDigitByDigit) {
  const std::vector<std::pair<long long, std::string>> cases = {
      {0, "零"}, {12, "一二"}, {105, "一零五"}, {-7, "-七"}, {9876543210LL, "九八七六五四三二一零"}};
  for (const auto& [number, text] : cases) { EXPECT_EQ(StringUtils::Int2ChineseNum(number), text) << number; }
}

TEST(StringUtils, String2IntGivesZeroForTextThatIsNotAnInteger) {
  // The whole text must be a number: blanks around it and a sign are accepted, but trailing
  // letters, a fraction or a value too large for int give 0 rather than a partial or clamped
  // result.
  const std::vector<std::pair<std::string, int>> cases = {{"42", 42}, {"-3", -3}, {" 7 ", 7},
                                                          {"+5", 5},  {"", 0},    {"12a", 0},
                                                          {"abc", 0}, {"3.5", 0}, {"99999999999", 0}};
  for (const auto& [text, value] : cases) { EXPECT_EQ(StringUtils::String2Int(text), value) << text; }
  EXPECT_TRUE(StringUtils::haveExtension("a.png"));
  EXPECT_FALSE(StringUtils::haveExtension("readme"));
}

TEST(TimeUtils, SecondAndMillisecondStampsNameTheSameMoment) {
  const int64_t t = 10000001;  // t * 1000 is past the millisecond threshold
  // t * 1000 is 10000001000, just over 10000000000, so it is read as milliseconds while t itself
  // is read as seconds.
  EXPECT_EQ(TimeUtils::TimeStampToDateTime(t), TimeUtils::TimeStampToDateTime(t * 1000));
  EXPECT_EQ(TimeUtils::DateTimeToTimeStamp(TimeUtils::TimeStampToDateTime(1700000000)), 1700000000);
  // Just below the threshold a stamp still counts seconds.
  EXPECT_EQ(TimeUtils::DateTimeToTimeStamp(TimeUtils::TimeStampToDateTime(10000000000LL)),
            static_cast<int32_t>(10000000000LL));
  // Only the length of HH:MM:SS is checked, because the local zone is still unknown at this point.
  EXPECT_EQ(TimeUtils::TimeFormat(0).size(), 8U);
  {
    // A 24-hour clock: an afternoon reads 15, not 03 (the zone is fixed for the check).
    const char* old_tz = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old_tz != nullptr ? old_tz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ before any local time is computed.
    tzset();
    // 1699920000 is a midnight in UTC. The stamp is 54245 s later, which is 15 h, 4 min and 5 s.
    EXPECT_EQ(TimeUtils::TimeFormat(1699974245), "15:04:05");
    EXPECT_EQ(TimeUtils::TimeFormat(1699974245LL * 1000), "15:04:05");
    EXPECT_EQ(TimeUtils::TimeFormat(1699920000), "00:00:00");
    // An unset TZ and an empty one are different settings, so the variable is removed if it was
    // not there before.
    if (old_tz != nullptr) {
      setenv("TZ", saved.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Without this second call, later tests in the process could still run with UTC.
    tzset();
  }
  EXPECT_GT(TimeUtils::TimeNowSec(), 1700000000);
}

TEST(TimeUtils, DurationTexts) {
  // Only the largest unit that fits is shown and the rest is cut, not rounded: 5400 s is one and a
  // half hours but reads 1h, and 150 s reads 2m.
  const std::vector<std::pair<int64_t, std::string>> one_unit = {{5400, "1h"}, {3600, "1h"}, {59, "59s"},
                                                                 {60, "1m"},   {150, "2m"},  {0, "0s"}};
  for (const auto& [s, text] : one_unit) { EXPECT_EQ(TimeUtils::SecondsToHourSecond(s), text) << s; }
  // Minutes do not carry into hours, so 3600 s reads 60:00.
  const std::vector<std::pair<int64_t, std::string>> clock = {
      {65, "01:05"}, {599, "09:59"}, {600, "10:00"}, {3600, "60:00"}, {0, "00:00"}};
  for (const auto& [s, text] : clock) { EXPECT_EQ(TimeUtils::SecondsToHourSecond_old(s), text) << s; }
}

TEST(SensitiveDef, FindsTheFirstWordFromAnyStartAndLogsIt) {
  std::vector<std::string> lines;
  // The handler holds a reference to lines, so it may stay registered only while lines exists.
  const auto token = eng::log::AddHandler(
      [&](const std::string& text, const std::string&, eng::log::LogKind) { lines.push_back(text); });
  SensitiveDef::initSenDict({"ab", "bc", "  ", " cd", "坏话"});
  // The match begins at the second character, so the search must try later starts after x fails.
  EXPECT_TRUE(SensitiveDef::CheckSensitiveWord("xbc"));
  EXPECT_FALSE(SensitiveDef::CheckSensitiveWord("ax"));
  EXPECT_FALSE(SensitiveDef::CheckSensitiveWord(""));
  EXPECT_TRUE(SensitiveDef::CheckSensitiveWord("你说坏话了"));
  // A word of blanks only is skipped; one with blanks and more is kept as written.
  EXPECT_FALSE(SensitiveDef::CheckSensitiveWord("a  b"));
  EXPECT_FALSE(SensitiveDef::CheckSensitiveWord("xcd"));
  EXPECT_TRUE(SensitiveDef::CheckSensitiveWord("x cd"));
  eng::log::RemoveHandler(token);
  // One line for each of the three texts that matched; texts that pass log nothing. The assertion
  // stops the test here if the count is off, since the lines below index into the list.
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_NE(lines[0].find("违法字符:bc"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("违法字符:坏话"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("违法字符: cd"), std::string::npos) << lines[2];

  EXPECT_TRUE(SensitiveDef::MyValidate("ok \xF0\x9F\x98\x80"));  // an emoji
  EXPECT_FALSE(SensitiveDef::MyValidate("中文 text"));
}

TEST(ListExtends, StackQueueAndSearchHelpers) {
  std::vector<int> list = {1, 2, 3};
  EXPECT_EQ(ListExtends::Pop(list), 3);
  EXPECT_EQ(ListExtends::Shift(list), 1);
  ListExtends::UnShift(list, 9);
  // Pop took 3 from the end and Shift took 1 from the front, leaving {2}; UnShift then put 9
  // before it.
  EXPECT_EQ(list, (std::vector<int>{9, 2}));
  std::vector<int> empty;
  // An empty list gives an empty optional, so callers must test the result before using it.
  EXPECT_FALSE(ListExtends::Pop(empty).has_value());
  EXPECT_FALSE(ListExtends::Shift(empty).has_value());
  EXPECT_FALSE(ListExtends::RandomGet(empty).has_value());
  EXPECT_FALSE(ListExtends::RandomPopGet(empty).has_value());

  const std::vector<int> arr = {4, 5, 6};
  EXPECT_EQ(ListExtends::FindIndex(arr, [](int v) { return v > 4; }), 1);
  EXPECT_EQ(ListExtends::FindIndex(arr, [](int v) { return v > 9; }), -1);
  EXPECT_EQ(ListExtends::FindOne(arr, [](int v) { return v % 2 == 0; }), 4);
  EXPECT_EQ(ListExtends::Map(arr, [](int v) { return std::to_string(v); }),
            (std::vector<std::string>{"4", "5", "6"}));
  std::vector<int> seen;
  // Index and value are packed into one number, so 15 shows that element 5 arrived with index 1.
  ListExtends::ForEachIndex(arr, [&](int i, int v) { seen.push_back(i * 10 + v); });
  EXPECT_EQ(seen, (std::vector<int>{4, 15, 26}));
}

TEST(ListExtends, RandomPicksAreDrawnWithoutReplacement) {
  const std::vector<int> list = {1, 2, 3};
  std::vector<int> picked = ListExtends::RandomGet(list, 5);
  // The picks come in random order, so they are sorted before being compared with the source.
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, list) << "asking for more than the list holds gives each element once";
  EXPECT_EQ(ListExtends::RandomGet(list, 2).size(), 2U);

  std::vector<int> bag = {7, 8};
  const auto first = ListExtends::RandomPopGet(bag);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(bag.size(), 1U);
  // The two elements differ, so this proves that the returned one was the one removed.
  EXPECT_NE(bag[0], *first);
}

TEST(DictionaryAndArrayHelpers, KeysValuesAndSums) {
  const std::map<std::string, int> dict = {{"a", 1}, {"b", 2}};
  // std::map iterates in key order, which makes the order of keys and values predictable.
  EXPECT_EQ(DictionaryExtends::ToKeyList(dict), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(DictionaryExtends::ToValueArray(dict), (std::vector<int>{1, 2}));
  EXPECT_EQ(ArrayUtils::SumArray(std::vector<int32_t>{1, 2, 3}), 6);
  // 2^40 does not fit in 32 bits, so the sum must be accumulated in the wider element type.
  EXPECT_EQ(ArrayUtils::SumArray(std::vector<int64_t>{1LL << 40, 1}), (1LL << 40) + 1);
  EXPECT_FLOAT_EQ(ArrayUtils::SumArray(std::vector<float>{0.5F, 0.25F}), 0.75F);
  EXPECT_EQ(ArrayUtils::SumArray(std::vector<int32_t>{INT32_MAX, 1}), INT32_MIN)
      << "wraps like the element type";
}

}  // namespace
}  // namespace game
