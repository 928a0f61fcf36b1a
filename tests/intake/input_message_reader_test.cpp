/*
 * Feeds JSON texts to a message reader and checks what they leave in the controller set behind it.
 * A text's keys pick a controller, its hold word becomes pressed buttons, and its stick numbers
 * become axis values and stick directions. The table tests give each text a new set and so show
 * one message alone, while the state tests send several texts through the fixture's one reader to
 * show what carries over. Apply tells whether the text as a whole was taken; an unusable value
 * inside a taken text still gives true.
 */
#include "intake/input_message_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrova {
namespace {

// Searches the controls by name. An unknown name also records a failure, because the false
// returned for it would let an EXPECT_FALSE on a misspelt name pass.
bool Pressed(TController& c, const std::string& name) {
  for (auto& control : c.Controls)
    if (control->Name == name) return control->AsButton()->Pressed;
  ADD_FAILURE() << "no control " << name;
  return false;
}

// The value keeps its sign: a stick at -0.25 gives -0.25 on its Down control. An unknown name
// fails the test here too, since the 0 returned looks like a centred stick.
float Value(TController& c, const std::string& name) {
  for (auto& control : c.Controls)
    if (control->Name == name) return control->AsAxisButton()->Value;
  ADD_FAILURE() << "no control " << name;
  return 0;
}

class ReaderTest : public testing::Test {
 protected:
  // Must stay above Reader, which is built from it: members are initialised in the order of their
  // declaration.
  TControllerSet Set;
  TInputMessageReader Reader{Set};
  TWiiUGamePad& Pad() { return *Set.GamePad; }
};

struct MessageCase {
  const char* Label;
  const char* Text;
  std::function<void(TControllerSet&)> Check;
};

TEST_F(ReaderTest, KeyRules) {
  const MessageCase cases[] = {
      {"A and left stick right", R"({"wiiUGamePad":{"hold":32768,"lStickX":0.5,"lStickY":0,"tpTouch":0}})",
       [](TControllerSet& s) {
         // 32768 is 0x8000, the bit for A on the GamePad. A sits at 256 on a GameCube pad and at
         // 2048 on a remote, so hold words can't be copied between cases.
         EXPECT_TRUE(Pressed(*s.GamePad, "A"));
         EXPECT_TRUE(Pressed(*s.GamePad, "LStickRight"));
         EXPECT_FLOAT_EQ(Value(*s.GamePad, "LStickRight"), 0.5f);
         EXPECT_FALSE(s.GamePad->tpTouch);
       }},
      {"3DS hold", R"({"3DS": {"hold":512}})", [](TControllerSet& s) { EXPECT_TRUE(Pressed(*s.GamePad, "Up")); }},
      {"3DS ignored beside wiiUGamePad", R"({"wiiUGamePad":{},"3DS":{"hold":1}})",
       [](TControllerSet& s) { EXPECT_FALSE(Pressed(*s.GamePad, "SYNC")); }},
      {"GameCube order 2", R"({"gameCubeControllers":[{"order":2,"hold":256,"ctrlStickX":-127,"ctrlStickY":0}]})",
       [](TControllerSet& s) {
         // Orders count from 1 and the arrays from 0, so order 2 lands in GameCubes[1].
         EXPECT_TRUE(Pressed(*s.GameCubes[1], "A"));
         // ctrlStickX is expected on the CStick controls, here and in the truncation case below.
         EXPECT_TRUE(Pressed(*s.GameCubes[1], "CStickLeft"));
         EXPECT_FALSE(Pressed(*s.GameCubes[0], "A"));
       }},
      {"quoted number reads 0", R"({"wiiUGamePad":{"lStickX":"0.5"}})",
       [](TControllerSet& s) { EXPECT_FLOAT_EQ(Value(*s.GamePad, "LStickRight"), 0.0f); }},
      {"fraction as int-text stores default", R"({"wiiUGamePad":{"tpX":100.5,"tpValidity":"2"}})",
       [](TControllerSet& s) {
         EXPECT_EQ(s.GamePad->tpX, 0);
         // An unreadable tpValidity gives 3, but a missing one gives 0, so the two must be told
         // apart.
         EXPECT_EQ(s.GamePad->tpValidity, 3);
       }},
      {"int-text fields", R"({"wiiUGamePad":{"tpTouch":1,"tpX":-5,"tpY":479,"tpValidity":258,"volume":300}})",
       [](TControllerSet& s) {
         EXPECT_TRUE(s.GamePad->tpTouch);
         EXPECT_EQ(s.GamePad->tpX, -5);
         EXPECT_EQ(s.GamePad->tpY, 479);
         // Only the low eight bits are kept: 258 - 256 = 2, and for the volume 300 - 256 = 44.
         EXPECT_EQ(s.GamePad->tpValidity, 2);
         EXPECT_EQ(s.GamePad->volume, 44);
       }},
      {"motion vectors with exponent", R"({"wiiUGamePad":{"accX":1e-1,"dirXy":-0.25,"dirYy":2,"angleZ":true}})",
       [](TControllerSet& s) {
         EXPECT_FLOAT_EQ(s.GamePad->acc.x, 0.1f);
         EXPECT_FLOAT_EQ(s.GamePad->dirX.y, -0.25f);
         EXPECT_FLOAT_EQ(s.GamePad->dirY.y, 2.0f);
         EXPECT_FLOAT_EQ(s.GamePad->angle.z, 0.0f);
       }},
      {"duplicate key: first wins", R"({"wiiUGamePad":{"hold":32768,"hold":0}})",
       [](TControllerSet& s) { EXPECT_TRUE(Pressed(*s.GamePad, "A")); }},
      {"order 5 ends the remotes array, other arrays go on",
       R"({"wiiRemotes":[{"order":5,"hold":1},{"order":1,"hold":1}],"gameCubeControllers":[{"hold":256}]})",
       [](TControllerSet& s) {
         // Order 5 matches no remote and stops the reading of this array, so the valid element
         // with order 1 behind it is not applied either.
         for (auto& r : s.Remotes) EXPECT_FALSE(Pressed(*r, "Left"));
         EXPECT_TRUE(Pressed(*s.GameCubes[0], "A"));
       }},
      {"no order means the first remote", R"({"wiiRemotes":[{"hold":2048}]})",
       [](TControllerSet& s) { EXPECT_TRUE(Pressed(*s.Remotes[0], "A")); }},
      {"extension type compared exactly", R"({"wiiRemotes":[{"order":1,"extension":{"type":"Nunchuk","hold":8192}}]})",
       [](TControllerSet& s) { EXPECT_FALSE(Pressed(*s.Remotes[0]->Nunchuk, "Z")); }},
      {"nunchuk", R"({"wiiRemotes":[{"order":3,"extension":{"type":"nunchuk","hold":8192,"stickX":-1}}]})",
       [](TControllerSet& s) {
         EXPECT_TRUE(Pressed(*s.Remotes[2]->Nunchuk, "Z"));
         EXPECT_TRUE(Pressed(*s.Remotes[2]->Nunchuk, "StickLeft"));
       }},
      {"classic", R"({"wiiRemotes":[{"order":4,"hold":0,"extension":{"type":"classic","hold":16,"rStickY":1}}]})",
       [](TControllerSet& s) {
         EXPECT_TRUE(Pressed(*s.Remotes[3]->Classic, "A"));
         EXPECT_TRUE(Pressed(*s.Remotes[3]->Classic, "RStickUp"));
       }},
      {"GameCube values truncated toward zero", R"({"gameCubeControllers":[{"ctrlStickX":63.9,"cStickX":-0.5}]})",
       [](TControllerSet& s) {
         // 63.9 becomes 63 before the division by 127, which gives about 0.496. The -0.5 becomes
         // 0, where rounding down would make it -1.
         EXPECT_FLOAT_EQ(Value(*s.GameCubes[0], "CStickRight"), 63.0f / 127.0f);
         EXPECT_FLOAT_EQ(Value(*s.GameCubes[0], "CtrlStickRight"), 0.0f);
       }},
      {"pro controller", R"({"wiiUProControllers":[{"order":1,"hold":16,"lStickX":-0.9}]})",
       [](TControllerSet& s) {
         EXPECT_TRUE(Pressed(*s.ProControllers[0], "A"));
         EXPECT_TRUE(Pressed(*s.ProControllers[0], "LStickLeft"));
       }},
      {"hold beyond 32 bits is skipped, the sticks still run", R"({"wiiUGamePad":{"hold":4294967295,"rStickX":1}})",
       [](TControllerSet& s) {
         // 4294967295 is above the signed 32-bit maximum of 2147483647, so the key is dropped,
         // although its low 32 bits equal those of the -1 taken in the next case.
         EXPECT_FALSE(Pressed(*s.GamePad, "A"));
         EXPECT_TRUE(Pressed(*s.GamePad, "RStickRight"));
       }},
      {"negative hold is a 32-bit word", R"({"wiiUGamePad":{"hold":-1}})",
       [](TControllerSet& s) {
         // -1 has all 32 bits set, among them 32768 for A and 268435456 for LStickUp. The stick
         // step comes after the hold step and clears the second one.
         EXPECT_TRUE(Pressed(*s.GamePad, "A"));
         EXPECT_FALSE(Pressed(*s.GamePad, "LStickUp"));  // re-evaluated with a centred stick
       }},
      {"wrong types are skipped key by key",
       R"({"wiiUGamePad":[1,2],"wiiRemotes":{"order":1},"gameCubeControllers":[5,{"order":1,"hold":256}]})",
       [](TControllerSet& s) {
         EXPECT_FALSE(Pressed(*s.GamePad, "A"));
         // The 5 is skipped and the element after it is still read, unlike a bad order, which ends
         // its array.
         EXPECT_TRUE(Pressed(*s.GameCubes[0], "A"));
       }},
      {"huge float reads as 0", R"({"wiiUGamePad":{"lStickX":1e300,"lStickY":-1}})",
       [](TControllerSet& s) {
         // 1e300 fits a double but not a float, whose maximum is about 3.4e38.
         EXPECT_FLOAT_EQ(Value(*s.GamePad, "LStickRight"), 0.0f);
         EXPECT_TRUE(Pressed(*s.GamePad, "LStickDown"));
       }},
      {"non-integer order ends the array", R"({"wiiUProControllers":[{"order":"1","hold":16}]})",
       [](TControllerSet& s) { EXPECT_FALSE(Pressed(*s.ProControllers[0], "A")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // A new set for each case keeps a button held by one text from satisfying the check of a later
    // one.
    TControllerSet set;
    TInputMessageReader reader(set);
    EXPECT_TRUE(reader.Apply(c.Text));
    c.Check(set);
  }
}

// The third text has two more hold keys, both 0: one nested inside the unknown y and one at the
// end. A stays pressed only if the nested one is ignored and the first at pad level wins.
TEST_F(ReaderTest, KeysInAnyOrderReadTheSame) {
  // The page's own order, then the same keys backwards and shuffled with unknown ones between.
  const std::string texts[] = {
      R"({"wiiUGamePad":{"hold":32768,"tpTouch":1,"tpX":412,"tpY":233,"lStickX":0.5,"lStickY":-0.25,"accX":0.1,)"
      R"("accY":0.2,"accZ":0.3,"dirXy":0.4,"dirYy":0.6,"volume":17}})",
      R"({"wiiUGamePad":{"volume":17,"dirYy":0.6,"dirXy":0.4,"accZ":0.3,"accY":0.2,"accX":0.1,"lStickY":-0.25,)"
      R"("lStickX":0.5,"tpY":233,"tpX":412,"tpTouch":1,"hold":32768}})",
      R"({"wiiUGamePad":{"x":1,"accY":0.2,"tpX":412,"y":[1,{"hold":0}],"hold":32768,"dirYy":0.6,"lStickX":0.5,)"
      R"("accZ":0.3,"volume":17,"tpTouch":1,"lStickY":-0.25,"dirXy":0.4,"tpY":233,"accX":0.1,"hold":0}})"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TControllerSet set;
    TInputMessageReader reader(set);
    ASSERT_TRUE(reader.Apply(text));
    TWiiUGamePad& pad = *set.GamePad;
    EXPECT_TRUE(Pressed(pad, "A"));
    EXPECT_TRUE(pad.tpTouch);
    EXPECT_EQ(pad.tpX, 412);
    EXPECT_EQ(pad.tpY, 233);
    EXPECT_FLOAT_EQ(Value(pad, "LStickRight"), 0.5f);
    EXPECT_FLOAT_EQ(Value(pad, "LStickDown"), -0.25f);
    EXPECT_FLOAT_EQ(pad.acc.x, 0.1f);
    EXPECT_FLOAT_EQ(pad.acc.y, 0.2f);
    EXPECT_FLOAT_EQ(pad.acc.z, 0.3f);
    EXPECT_FLOAT_EQ(pad.dirX.y, 0.4f);
    EXPECT_FLOAT_EQ(pad.dirY.y, 0.6f);
    EXPECT_EQ(pad.volume, 17);
  }
}

TEST_F(ReaderTest, StateSurvivesBetweenMessages) {
  ASSERT_TRUE(Reader.Apply(R"({"wiiUGamePad":{"hold":32768,"tpX":100,"tpY":50,"lStickY":1}})"));
  ASSERT_TRUE(Reader.Apply(R"({"wiiRemotes":[{"hold":1}]})"));
  EXPECT_TRUE(Pressed(Pad(), "A"));
  ASSERT_TRUE(Reader.Apply(R"({"wiiUGamePad":{"hold":0}})"));
  EXPECT_FALSE(Pressed(Pad(), "A"));
  EXPECT_FALSE(Pressed(Pad(), "LStickUp"));  // sticks evaluated with 0
  // A missing tpX or tpY keeps its last value, unlike the missing lStickY, which counts as
  // centred.
  EXPECT_EQ(Pad().tpX, 100);
  EXPECT_EQ(Pad().tpY, 50);
}

// Only the Wii U page sends tpValidity; a touch from any other sender is valid, also right after
// an edge touch of the Wii U page.
TEST_F(ReaderTest, AMissingTouchValidityMeansValid) {
  // The steps share one reader and depend on their order: the third has to bring the validity back
  // to 0 after the 1 of the second, and the fifth after a 3, even without a touch in its text.
  const struct {
    const char* Text;
    int Validity;
  } steps[] = {
      {R"({"wiiUGamePad":{"tpTouch":1,"tpX":10,"tpY":20}})", 0},
      {R"({"wiiUGamePad":{"tpTouch":1,"tpX":0,"tpY":20,"tpValidity":1}})", 1},
      {R"({"wiiUGamePad":{"tpTouch":1,"tpX":30,"tpY":20}})", 0},
      {R"({"wiiUGamePad":{"tpTouch":1,"tpValidity":3}})", 3},
      {R"({"wiiUGamePad":{"hold":0}})", 0},
      {R"({"wiiUGamePad":{"tpTouch":1,"tpValidity":"0"}})", 3},  // present but unreadable: not valid
      {R"({"wiiUGamePad":{"tpTouch":1,"tpValidity":0}})", 0},
  };
  EXPECT_EQ(Pad().tpValidity, 0);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Text);
    ASSERT_TRUE(Reader.Apply(step.Text));
    EXPECT_EQ(Pad().tpValidity, step.Validity);
  }
}

// A 3DS text gets no stick evaluation after its hold word. In a wiiUGamePad text the same bit, 1
// << 28, would be cleared by a centred stick.
TEST_F(ReaderTest, ThreeDSLeavesStickDirectionsAsHoldSays) {
  ASSERT_TRUE(Reader.Apply(R"({"3DS":{"hold":268435456}})"));  // the LStickUp bit
  EXPECT_TRUE(Pressed(Pad(), "LStickUp"));
}

TEST_F(ReaderTest, UnreadableNumbersAndDeepUnknownValuesSpoilOnlyTheirOwnKey) {
  const std::string deep = std::string(3000, '[') + std::string(3000, ']');
  struct TCase {
    std::string Label, Text;
    bool A;          // A held afterwards
    float LStickX;   // the stick's right value afterwards
  };
  // 1e999 is beyond the double maximum of about 1.8e308, yet the keys beside it must still be
  // read. In the string case the escaped quote does not end the string, so the 1e999 after it is
  // text as well.
  const TCase cases[] = {
      {"float beyond every double", R"({"wiiUGamePad":{"hold":32768,"accX":1e999,"lStickX":0.5}})", true, 0.5f},
      {"stick beyond every double", R"({"wiiUGamePad":{"hold":32768,"lStickX":-1e999}})", true, 0.0f},
      {"hold beyond every integer is skipped",
       R"({"wiiUGamePad":{"hold":123456789012345678901234567890,"lStickX":0.5}})", false, 0.5f},
      {"such numbers inside strings stay text", R"({"wiiUGamePad":{"hold":32768,"note":"1e999 \" 1e999","accY":1e999}})",
       true, 0.0f},
      {"unknown key nesting deeply", R"({"wiiUGamePad":{"hold":32768,"x":)" + deep + "}}", true, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TControllerSet set;
    TInputMessageReader reader(set);
    EXPECT_TRUE(reader.Apply(c.Text));
    EXPECT_EQ(Pressed(*set.GamePad, "A"), c.A);
    EXPECT_FLOAT_EQ(Value(*set.GamePad, "LStickRight"), c.LStickX);
    EXPECT_EQ(set.GamePad->acc.x, 0.0f);
  }
}

TEST_F(ReaderTest, DiscardedTexts) {
  // The 70000 spaces followed by {} are well-formed JSON with an object at the root, so it is the
  // length that gets this text refused.
  const std::string bad[] = {"", "[]", "5", "\"x\"", "{", "not json", "{\"wiiUGamePad\":}",
                             std::string(70000, ' ') + "{}", std::string(5000, '[') + std::string(5000, ']')};
  for (const auto& text : bad) EXPECT_FALSE(Reader.Apply(text)) << text.substr(0, 40);
  // The reader goes on with the next text.
  EXPECT_TRUE(Reader.Apply(R"({"wiiUGamePad":{"hold":32768}})"));
  EXPECT_TRUE(Pressed(Pad(), "A"));
}

}  // namespace
}  // namespace kestrova
