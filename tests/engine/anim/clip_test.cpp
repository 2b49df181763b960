// Clips: the JSON reader's rules and the errors that name the clip, track and key; linear
// sampling of every track kind at hand-computed times, held outside the keyed range.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/anim/anim_error.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "tests/support/engine_fixture.h"

namespace eng::test {
namespace {

::testing::AssertionResult Near(const glm::vec3& got, const glm::vec3& want) {
  // Compares component by component with an absolute tolerance of 1e-4, which absorbs float
  // rounding at the small values used here. On a mismatch the message carries both vectors, since
  // a bare boolean would hide which component is off.
  if (glm::all(glm::epsilonEqual(got, want, 1e-4F))) { return ::testing::AssertionSuccess(); }
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") want ("
                                       << want.x << ", " << want.y << ", " << want.z << ")";
}

::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and q and
  // -q are the same turn, hence the outer fabs: a dot of -1 passes like +1. The 1e-4 margin lets
  // through about 1.6 degrees, so angles that a test must tell apart have to differ by more than
  // that. Both arguments must be normalised.
  if (std::fabs(std::fabs(glm::dot(a, b)) - 1.0F) < 1e-4F) { return ::testing::AssertionSuccess(); }
  return ::testing::AssertionFailure() << "rotations differ, dot " << glm::dot(a, b);
}

// The tracks end at different times (1.0, 1.0, 0.6, 0.75 and 0.4) and two of them begin after 0,
// so one clip exercises both held and interpolated values. Quaternions are written x, y, z, w: the
// arm turns from identity to 90 degrees about y. Changing a key here means recomputing the
// expected table in InterpolatesLinearlyAndHoldsOutsideTheKeys.
constexpr const char* kClip = R"({
  "name": "wave", "loop": true,
  "tracks": [
    {"path": "body/arm", "property": "position",
     "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 2]}, {"time": 1.0, "value": [4, 1, 2]}]},
    {"path": "body", "property": "eulerAngles",
     "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1.0, "value": [0, 90, 0]}]},
    {"path": "body/arm", "property": "rotation",
     "keys": [{"time": 0.2, "value": [0, 0, 0, 1]}, {"time": 0.6, "value": [0, 0.70710678, 0, 0.70710678]}]},
    {"property": "scale", "keys": [{"time": 0.25, "value": [1, 1, 1]}, {"time": 0.75, "value": [2, 3, 4]}]},
    {"path": "gun", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.4, "value": false}]}
  ]})";

TEST(ClipFormat, ReadsTracksAndTakesTheLastKeyAsTheLength) {
  const AnimationClip clip = AnimationClip::Parse(kClip, "Anim/wave.anim");
  EXPECT_EQ(clip.name, "wave");
  EXPECT_TRUE(clip.loop);
  // The JSON gives no "length", so the latest key over all the tracks decides: 1.0, from the arm's
  // position and the body's angles.
  EXPECT_FLOAT_EQ(clip.length, 1.0F);
  // An ASSERT, because the lines below index up to tracks[4] and must not run on a shorter list.
  ASSERT_EQ(clip.tracks.size(), 5U);
  EXPECT_EQ(clip.tracks[0].path, "body/arm");
  EXPECT_EQ(clip.tracks[3].path, "") << "no path: the animated object itself";
  EXPECT_EQ(clip.tracks[4].property, TrackProperty::Active);

  // An explicit "length" stands without any key to back it: the track list is empty, yet 0.8 is
  // kept. An absent "loop" reads as false.
  const AnimationClip explicit_length =
      AnimationClip::Parse(R"({"name": "up2", "length": 0.8, "tracks": []})", "up2.anim");
  EXPECT_FLOAT_EQ(explicit_length.length, 0.8F);
  EXPECT_FALSE(explicit_length.loop);
}

TEST(ClipFormat, ErrorsNameTheSourceClipTrackAndKey) {
  // `extra` is pasted right after the name, so it has to bring its own leading comma. `tracks` is
  // pasted as is between the brackets, so several tracks need commas between them and "" gives an
  // empty list.
  const auto clip_with = [](const std::string& tracks, const std::string& extra = "") {
    return R"({"name": "up2")" + extra + R"(, "tracks": [)" + tracks + "]}";
  };
  // Stops right after the "keys" colon: each case adds the key array and the track's closing
  // brace, so pos + "[]}" is a track without keys.
  const std::string pos = R"({"path": "arm", "property": "position", "keys": )";
  struct Case {
    std::string json;
    std::string error;  // a part of the message
  };
  // The nesting limit can be traced by hand: the outer brace is level 1, the first '[' sits at
  // column 27 as level 2, and level 65, the first past the limit, lands at column 90. The two huge
  // numbers fail at different stages: 1e300 fits a double but not a float, so the message names
  // its key, while 1e999 overflows even a double and is reported as malformed JSON. The last case
  // shows that eulerAngles and rotation count as the same target on one object.
  const Case cases[] = {
      {R"({"name": "up2", )", "Anim/up2.anim: malformed JSON"},
      // Deep nesting is refused before anything recursive runs (100,000 levels overflowed it).
      {R"({"name": "up2", "tracks": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "Anim/up2.anim: JSON nested deeper than 64 levels at line 1, column 90"},
      {R"([1, 2])", "Anim/up2.anim: a clip must be an object, got array of 2"},
      {R"({"tracks": []})", "Anim/up2.anim: clip: 'name' is missing"},
      {R"({"name": ""})", "clip: 'name' is empty"},
      {clip_with("", R"(, "lenght": 1)"), "clip 'up2': unknown key 'lenght'"},
      {clip_with("", R"(, "length": -1)"), "clip 'up2': 'length' -1 is negative"},
      {clip_with("", R"(, "loop": "yes")"), "clip 'up2': 'loop': expected true or false, got string \"yes\""},
      {clip_with(R"({"path": "arm", "property": "colour", "keys": []})"),
       "clip 'up2': tracks[0]: unknown property 'colour'"},
      {clip_with(R"({"path": "arm", "keys": []})"), "clip 'up2': tracks[0]: 'property' is missing"},
      {clip_with(pos + "[]}"), "clip 'up2': tracks[0] ('arm' position): a track needs at least one key"},
      {clip_with(pos + R"([{"time": 0.5, "value": [0, 0, 0]}, {"time": 0.2, "value": [1, 1, 1]}]})"),
       "tracks[0] ('arm' position): keys[1]: 'time' 0.200000 is not after the previous key's 0.500000"},
      {clip_with(pos + R"([{"time": 0, "value": [0, 0]}]})"),
       "tracks[0] ('arm' position): keys[0]: 'value': expected an array of 3 numbers, got array of 2"},
      {clip_with(pos + R"([{"time": 0, "value": [0, "x", 0]}]})"), "keys[0]: 'value'[1]: expected a number"},
      {clip_with(pos + R"([{"time": -0.1, "value": [0, 0, 0]}]})", R"(, "length": 1)"),
       "keys[0]: 'time' must be a number of seconds >= 0"},
      {clip_with(pos + R"([{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 0, 0]}]})",
                 R"(, "length": 1)"),
       "keys[1]: 'time' 2.000000 is beyond the clip's length 1.000000"},
      {clip_with(pos + R"([{"value": [0, 0, 0]}]})"), "keys[0]: 'time' is missing"},
      {clip_with(pos + R"([{"time": 0, "value": [0, 0, 0], "ease": 1}]})"), "keys[0]: unknown key 'ease'"},
      {clip_with(pos + R"([{"time": 0, "value": [1e300, 0, 0]}]})"),
       "keys[0]: 'value'[0]: 1e+300 is out of range"},
      {clip_with(pos + R"([{"time": 0, "value": [1e999, 0, 0]}]})"), "Anim/up2.anim: malformed JSON"},
      {clip_with(R"({"path": "gun", "property": "active", "keys": [{"time": 0, "value": 1}]})"),
       "tracks[0] ('gun' active): keys[0]: 'value': expected true or false, got number 1"},
      {clip_with(R"({"property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0, 0]}]})"),
       "tracks[0] ('' rotation): keys[0]: 'value': a rotation quaternion must not be zero"},
      {clip_with(R"({"path": "a", "property": "eulerAngles", "keys": [{"time": 0, "value": [0, 0, 0]}]},
                    {"path": "a", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0, 1]}]})"),
       "tracks[1] ('a' rotation): repeats tracks[0] on the same object"},
  };
  for (const Case& c : cases) {
    // StartsWith demands the source name for every case, so table entries may leave it out.
    // ThrowsMessage also fails on another exception type or when nothing is thrown. The JSON is
    // cut to 200 characters because the nested case is over 200,000 long.
    EXPECT_THAT([&] { AnimationClip::Parse(c.json, "Anim/up2.anim"); },
                ::testing::ThrowsMessage<AnimError>(::testing::AllOf(::testing::StartsWith("Anim/up2.anim: "),
                                                                     ::testing::HasSubstr(c.error))))
        << "json: " << c.json.substr(0, 200);
  }
}

TEST(ClipFormat, ListsComeAsAnArrayOrUnderClips) {
  // A clip may consist of a name alone; tracks and length are optional. The list keeps the order
  // of the JSON, so index 1 is "b".
  const auto from_array = AnimationClip::ParseList(R"([{"name": "a"}, {"name": "b", "length": 2}])", "x");
  ASSERT_EQ(from_array.size(), 2U);
  EXPECT_EQ(from_array[1]->name, "b");
  EXPECT_FLOAT_EQ(from_array[1]->length, 2.0F);
  EXPECT_EQ(AnimationClip::ParseList(R"({"clips": [{"name": "a"}]})", "x").size(), 1U);

  // An error inside one clip gets its zero-based list index in front of the clip's own message,
  // while a duplicate name concerns the list as a whole and has no index. An object without
  // "clips" is reported by the key it lacks, not by the stray "clip".
  const struct {
    const char* json;
    const char* error;  // the whole message
  } cases[] = {
      {R"([{"name": "a"}, {"name": "a"}])", "Anim/car.anim: clip 'a' is listed twice"},
      {R"([{"name": "a"}, {"name": "b", "loop": 3}])",
       "Anim/car.anim: [1]: clip 'b': 'loop': expected true or false, got number 3"},
      {R"({"clip": []})", "Anim/car.anim: 'clips' is missing"},
  };
  for (const auto& c : cases) {
    // StrEq pins the whole message, so extra text or a changed order of source, index and clip
    // fails here, where a substring match would let it pass.
    EXPECT_THAT([&] { AnimationClip::ParseList(c.json, "Anim/car.anim"); },
                ::testing::ThrowsMessage<AnimError>(::testing::StrEq(c.error)));
  }
}

class ClipSampling : public EngineFixture, public ::testing::Test {
 protected:
  // Runs after the EngineFixture base is built, so the engine is up before the first
  // GameObject::Create.
  ClipSampling() {
    root_ = GameObject::Create("car");
    body_ = GameObject::Create("body");
    arm_ = GameObject::Create("arm");
    gun_ = GameObject::Create("gun");
    // Builds car > body > arm and car > gun. Track paths are object names below the sampled root,
    // so renaming or reparenting one of these breaks paths such as "body/arm".
    body_->transform().SetParent(&root_->transform());
    arm_->transform().SetParent(&body_->transform());
    gun_->transform().SetParent(&root_->transform());
  }
  GameObject* root_;
  GameObject* body_;
  GameObject* arm_;
  GameObject* gun_;
};

TEST_F(ClipSampling, InterpolatesLinearlyAndHoldsOutsideTheKeys) {
  const AnimationClip clip = AnimationClip::Parse(kClip, "Anim/wave.anim");
  struct Case {
    float t;
    glm::vec3 arm_position;
    float body_yaw;
    float arm_yaw;
    glm::vec3 scale;
    bool gun_active;
  };
  // Row t = 0.4 by hand: the arm is 0.8 of the way to its key at 0.5, giving (0, 0.8, 1.6); the
  // body has turned 0.4 * 90 = 36 degrees; the arm's rotation is (0.4 - 0.2) / 0.4 = half of 90;
  // scale is (0.4 - 0.25) / 0.5 = 0.3 of the way. Row t = 3 repeats row t = 1 although the clip
  // loops: SampleAt holds the end and does not wrap the time.
  const Case cases[] = {
      {0.0F, {0, 0, 0}, 0, 0, {1, 1, 1}, true},  // scale holds its first key before 0.25
      {0.25F, {0, 0.5F, 1}, 22.5F, 11.25F, {1, 1, 1}, true},
      {0.4F, {0, 0.8F, 1.6F}, 36, 45, {1.3F, 1.6F, 1.9F}, false},  // active steps at its key
      {0.5F, {0, 1, 2}, 45, 67.5F, {1.5F, 2, 2.5F}, false},
      {0.75F, {2, 1, 2}, 67.5F, 90, {2, 3, 4}, false},  // rotation holds its last key after 0.6
      {1.0F, {4, 1, 2}, 90, 90, {2, 3, 4}, false},
      {3.0F, {4, 1, 2}, 90, 90, {2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    // Starts the gun in the opposite state, so the check below passes only if sampling really
    // wrote the flag; a value left from the previous row cannot satisfy it.
    gun_->SetActive(!c.gun_active);
    clip.SampleAt(root_->transform(), c.t);
    EXPECT_TRUE(Near(arm_->transform().localPosition(), c.arm_position)) << "t " << c.t;
    EXPECT_TRUE(SameRotation(body_->transform().localRotation(), EulerToQuat({0, c.body_yaw, 0})))
        << "t " << c.t;
    EXPECT_TRUE(SameRotation(arm_->transform().localRotation(), EulerToQuat({0, c.arm_yaw, 0})))
        << "t " << c.t;
    EXPECT_TRUE(Near(root_->transform().localScale(), c.scale)) << "t " << c.t;
    EXPECT_EQ(gun_->activeSelf(), c.gun_active) << "t " << c.t;
  }
}

TEST_F(ClipSampling, EulerKeysTurnThroughTheirAnglesAndQuaternionsTakeTheShortWay) {
  // 0 -> 270 degrees as Euler keys turns the long way round (as keyed); the same end as a
  // quaternion is reached through -45 degrees.
  const AnimationClip clip = AnimationClip::Parse(R"({"name": "turn", "tracks": [
      {"path": "body", "property": "eulerAngles", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 270, 0]}]},
      {"path": "gun", "property": "rotation",
       "keys": [{"time": 0, "value": [0, 0, 0, 2]}, {"time": 1, "value": [0, -0.70710678, 0, -0.70710678]}]}]})",
                                                  "turn.anim");
  clip.SampleAt(root_->transform(), 0.5F);
  // The two ways round give 135 and -45 degrees at half time. They are 180 degrees apart, so their
  // dot is 0 and SameRotation cannot confuse them.
  EXPECT_TRUE(SameRotation(body_->transform().localRotation(), EulerToQuat({0, 135, 0})));
  EXPECT_TRUE(SameRotation(gun_->transform().localRotation(), EulerToQuat({0, 45, 0})))
      << "the second key is -q of +90 degrees: still the short way, and the first key is normalised";
}

TEST(ControllerFormat, ReadsClipsStatesTriggersAndDefault) {
  const auto c = AnimatorController::Parse(R"({
    "name": "player",
    "clips": [{"name": "downIdle2", "length": 1, "loop": true}, {"name": "up2", "length": 0.5}],
    "states": [{"name": "down", "clip": "up2", "speed": -1}],
    "triggers": {"downIdle": "downIdle2", "up": "up2", "down": "down"},
    "default": "downIdle2"})",
                                           "Anim/player.ctrl");
  // An ASSERT, since index 1 is read next; clips keep their order from the JSON.
  ASSERT_EQ(c->animationClips().size(), 2U);
  EXPECT_EQ(c->animationClips()[1]->name, "up2");
  EXPECT_FLOAT_EQ(c->ClipLength("up2"), 0.5F);
  // An unknown clip name has length 0 rather than being an error.
  EXPECT_FLOAT_EQ(c->ClipLength("death"), 0.0F);
  ASSERT_NE(c->TriggerState("down"), nullptr);
  // The trigger "down" leads to the state "down", which plays the clip "up2" backwards at speed
  // -1. Triggers name states, not clips; "up" can name "up2" because that clip is a state too.
  EXPECT_EQ(c->TriggerState("down")->clip->name, "up2");
  EXPECT_FLOAT_EQ(c->TriggerState("down")->speed, -1.0F);
  EXPECT_EQ(c->TriggerState("up")->name, "up2") << "each clip is a state of its own name";
  EXPECT_EQ(c->TriggerState("jump"), nullptr);
  EXPECT_EQ(c->defaultState()->name, "downIdle2");

  // Without "default" the first clip listed wins: "b" comes before "a" here, so sorting by name
  // would fail. An empty object is still a valid controller, with a null default state that
  // callers must check for.
  const auto first_is_default =
      AnimatorController::Parse(R"({"clips": [{"name": "b"}, {"name": "a"}]})", "x");
  EXPECT_EQ(first_is_default->defaultState()->name, "b");
  EXPECT_EQ(AnimatorController::Parse("{}", "x")->defaultState(), nullptr);
}

TEST(ControllerFormat, ErrorsNameTheSourceAndTheEntry) {
  struct Case {
    std::string json;
    std::string error;
  };
  // A controller's name is optional, which is why several messages read "controller ''". Since
  // each clip already is a state of its own name, a listed state called "up2" collides with the
  // clip "up2". Errors from a nested clip keep their full text behind a "clips[0]: " prefix.
  const Case cases[] = {
      {R"({"name": "player", "triggers": {"up": "up3"}, "clips": [{"name": "up2"}]})",
       "Anim/player.ctrl: triggers.up: controller 'player': trigger 'up': unknown state 'up3'"},
      {R"({"clips": [{"name": "up2"}], "default": "idle"})",
       "Anim/player.ctrl: controller '': default state 'idle' is unknown"},
      {R"({"clips": [{"name": "up2"}], "states": [{"name": "down", "clip": "down2"}]})",
       "Anim/player.ctrl: states[0]: controller '': state 'down': unknown clip 'down2'"},
      {R"({"clips": [{"name": "up2"}], "states": [{"name": "up2", "clip": "up2"}]})",
       "state 'up2': the name is taken"},
      {R"({"clips": [{"name": "up2"}], "states": [{"clip": "up2"}]})",
       "states[0]: 'name' is missing or empty"},
      {R"({"clips": [{"name": "up2"}, {"name": "up2"}]})",
       "clips[1]: controller '': clip 'up2' is listed twice"},
      {R"({"clips": [{"name": "up2", "tracks": [{"property": "scale", "keys": [{"time": 0}]}]}]})",
       "Anim/player.ctrl: clips[0]: clip 'up2': tracks[0] ('' scale): keys[0]: 'value' is missing"},
      {R"({"triggers": ["up"]})", "'triggers': expected an object of trigger: state, got array of 1"},
      {R"({"clip": []})", "Anim/player.ctrl: unknown key 'clip'"},
      {R"({"name": 3)", "Anim/player.ctrl: malformed JSON"},
      {R"({"states": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "Anim/player.ctrl: JSON nested deeper than 64 levels"},
      // Brackets inside strings are text, not nesting.
      {R"({"name": ")" + std::string(200, '[') + R"(", "clip": []})", "Anim/player.ctrl: unknown key 'clip'"},
  };
  for (const Case& c : cases) {
    // A plain substring match: entries that leave out "Anim/player.ctrl" do not check the source
    // name, unlike the clip cases above.
    EXPECT_THAT([&] { AnimatorController::Parse(c.json, "Anim/player.ctrl"); },
                ::testing::ThrowsMessage<AnimError>(::testing::HasSubstr(c.error)))
        << "json: " << c.json.substr(0, 200);
  }
}

}  // namespace
}  // namespace eng::test
