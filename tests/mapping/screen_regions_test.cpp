/*
 * Checks the list of screen regions and the free functions for captions and hit tests that go with
 * it. Each region owns a place in two structures at once: the list itself and the control bindings
 * passed to its constructor, so the tests look at both after adding, removing and destroying.
 * Edits go through the list's setters rather than the region's fields, because the setters refuse
 * bad captions and call OnChanged. The counter tests depend on the order of calls, since the
 * number in a default name comes from how many regions were added before.
 */
#include "mapping/screen_regions.h"

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(ScreenRegions, DefaultNamesCountAcrossRemovalsAndLoads) {
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  regions.AddRegion(0, "", {0, 0, 50, 50}, true);
  TScreenRegion& second = regions.AddRegion(0, "", {0, 0, 50, 50}, true);
  regions.AddRegion(0, "", {0, 0, 50, 50}, true);
  // The reference was taken before the third region was added and is used after it, so adding must
  // not move regions that already exist.
  regions.RemoveRegion(&second);
  TScreenRegion& fourth = regions.AddRegion(0, "", {0, 0, 50, 50}, true);
  EXPECT_EQ(fourth.Name, "Region 4");
  ASSERT_EQ(regions.size(), 3u);
  // Removing "Region 2" renumbers nothing: the list is now 1, 3, 4, and the next default name
  // comes from the counter, not from the size of 3.
  EXPECT_EQ(regions[0]->Name, "Region 1");
  EXPECT_EQ(regions[1]->Name, "Region 3");

  // A load removes everything and adds the file's regions; the counter goes on.
  regions.RemoveAll();
  EXPECT_EQ(regions.size(), 0u);
  regions.AddRegion(7, "Jump", {1, 2, 3, 4}, false);
  regions.AddRegion(0, "", {0, 0, 10, 10}, true);
  // "Jump" has a name of its own but still used up number 5, so the unnamed region after it
  // becomes 6.
  EXPECT_EQ(regions[1]->Name, "Region 6");
  EXPECT_EQ(regions.AddRegion(0, "", {}, true).Name, "Region 7");
  EXPECT_EQ(regions.RegionCounter(), 7u);
}

TEST(ScreenRegions, RegionsAreBoundRegionControls) {
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  // The quarter pixels show that a rectangle keeps its fractions instead of being rounded to whole
  // pixels.
  TScreenRegion& r = regions.AddRegion(0x001E0000, "Fire", {10.25f, 20, 60.25f, 70}, false);
  EXPECT_EQ(r.Control->Kind, RegionKind);
  EXPECT_EQ(r.Control->Mask, 0u);
  EXPECT_FALSE(r.Enabled);
  EXPECT_FLOAT_EQ(r.Rect.Left, 10.25f);
  EXPECT_FLOAT_EQ(r.Rect.Bottom, 70.0f);
  ASSERT_TRUE(bindings.IsBound(r.Control));
  EXPECT_EQ(bindings.Find(r.Control)->Code, 0x001E0000u);
  EXPECT_EQ(regions.Controller.ControlCount, 1);
  EXPECT_EQ(regions.FindByControl(r.Control), &r);
  EXPECT_EQ(regions.FirstEnabled(), nullptr);

  // The control's address is copied out first, because r must not be read once its region has been
  // removed.
  const TGameControl* control = r.Control;
  regions.RemoveRegion(&r);
  EXPECT_FALSE(bindings.IsBound(control));
  EXPECT_EQ(regions.Controller.ControlCount, 0);
  regions.RemoveRegion(nullptr);  // nothing selected: nothing removed
  EXPECT_EQ(regions.size(), 0u);
}

TEST(ScreenRegions, FirstEnabledAndUnbindOnDestruction) {
  TControlBindings bindings;
  {
    // Declared after bindings and in an inner scope, so the regions are destroyed while the
    // bindings they must leave still exist.
    TScreenRegions regions(bindings);
    regions.AddRegion(0, "", {}, false);
    TScreenRegion& on = regions.AddRegion(0, "", {}, true);
    EXPECT_EQ(regions.FirstEnabled(), &on);
    EXPECT_EQ(bindings.size(), 2u);
  }
  EXPECT_EQ(bindings.size(), 0u);
}

TEST(ScreenRegions, EveryChangeOfTheListOrOfARegionIsToldOnceAndSameValuesNotAtAll) {
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  int told = 0;
  regions.OnChanged = [&told] { ++told; };
  TScreenRegion& first = regions.AddRegion(0, "", {0, 0, 50, 50}, true, "Jump");
  EXPECT_EQ(first.Caption, "Jump");
  TScreenRegion& second = regions.AddRegion(0, "Fire", {0, 0, 50, 50}, true);
  EXPECT_EQ(told, 2);
  const struct {
    const char* Edit;
    std::function<void()> Apply;
    int Told;  // changes told by it
  } cases[] = {
      {"rename", [&] { regions.SetName(first, "Leap"); }, 1},
      {"the same name", [&] { regions.SetName(first, "Leap"); }, 0},
      {"caption", [&] { regions.SetCaption(second, "Shoot"); }, 1},
      {"the same caption", [&] { regions.SetCaption(second, "Shoot"); }, 0},
      {"move", [&] { regions.SetRect(first, {1, 0, 51, 50}); }, 1},
      {"resize by one edge", [&] { regions.SetRect(first, {1, 0, 51, 60}); }, 1},
      {"the same rectangle", [&] { regions.SetRect(first, {1, 0, 51, 60}); }, 0},
      {"disable", [&] { regions.SetEnabled(second, false); }, 1},
      {"disabled again", [&] { regions.SetEnabled(second, false); }, 0},
      {"remove", [&] { regions.RemoveRegion(&second); }, 1},
      {"remove a region not in the list", [&] { regions.RemoveRegion(nullptr); }, 0},
      {"remove all (one left)", [&] { regions.RemoveAll(); }, 1},
  };
  // The rows share one list and must run in this order: each "same" row repeats the value set just
  // before it, and "remove all" finds one region because an earlier row removed the second.
  // Comparing with the count before the row keeps one wrong row from failing those after it.
  for (const auto& c : cases) {
    const int before = told;
    c.Apply();
    EXPECT_EQ(told - before, c.Told) << c.Edit;
  }
}

TEST(ScreenRegions, ACaptionIsOneShortLineAndTheNameStandsInForNone) {
  const struct {
    std::string Text;
    bool Valid;
  } cases[] = {
      {"", true},
      {"Jump", true},
      {std::string(MaxCaptionLength, 'x'), true},
      {std::string(MaxCaptionLength + 1, 'x'), false},
      {"Spr\xC3\xBCngen \xE2\x86\x91", true},  // characters, not bytes, count
      {std::string(20, 'x') + '\xC3', false},  // not UTF-8
      {[] { std::string s; for (size_t i = 0; i < MaxCaptionLength; ++i) s += "\xC3\xA9"; return s; }(), true},  // 40 x e-acute
      {"two\nlines", false},
      {"tab\there", false},
      {"del\x7F", false},
  };
  // The 40 accented letters take 80 bytes and still pass, while 20 letters and a lone C3 fail at
  // 21 bytes, because C3 starts a two-byte character whose second byte is absent.
  for (const auto& c : cases) EXPECT_EQ(IsValidCaption(c.Text), c.Valid) << c.Text;

  TControlBindings bindings;
  TScreenRegions regions(bindings);
  TScreenRegion& plain = regions.AddRegion(0, "Fire", {}, true);
  EXPECT_EQ(ShownCaption(plain), "Fire");
  regions.SetCaption(plain, "Shoot");
  EXPECT_EQ(ShownCaption(plain), "Shoot");
}

// A caption the console could not show is refused with what is wrong with it; the region and
// whoever shows the regions see no change.
TEST(ScreenRegions, ARefusedCaptionSaysWhyAndKeepsTheOldOne) {
  TControlBindings bindings;
  TScreenRegions regions(bindings);
  TScreenRegion& region = regions.AddRegion(0, "Fire", {}, true, "Shoot");
  int told = 0;
  regions.OnChanged = [&] { ++told; };
  const struct {
    std::string Text;
    // Serves both as the expected result of CaptionProblem and as the middle of the exception's
    // message, so the two wordings cannot drift apart.
    const char* Why;
  } cases[] = {
      {std::string(MaxCaptionLength + 1, 'x'), "is longer than 40 characters"},
      {"two\nlines", "has a line break or another control character"},
      {"tab\there", "has a line break or another control character"},
      {"\xC3(", "is not UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(CaptionProblem(c.Text), c.Why);
    try {
      regions.SetCaption(region, c.Text);
      // Reached only if nothing was thrown. It does not end the test, so the check of the kept
      // caption and the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("The caption of \"Fire\" ") + c.Why + "; a caption is one line of at most 40 characters.");
    }
    EXPECT_EQ(region.Caption, "Shoot");
  }
  EXPECT_EQ(told, 0);
  EXPECT_EQ(CaptionProblem("Jump"), "");
  // An empty caption is valid and differs from "Shoot", so it counts as the one change, and the
  // name is shown again.
  regions.SetCaption(region, "");
  EXPECT_EQ(ShownCaption(region), "Fire");
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST(RectContains, LeftAndTopEdgesBelongRightAndBottomDoNot) {
  // Left, top, right and bottom, not a width and height: the region is 50 by 50.
  const TRegionRect r{10, 20, 60, 70};
  const struct {
    float X, Y;
    bool Inside;
  } cases[] = {
      {10, 20, true},          {59.999f, 69.999f, true}, {60, 30, false},   {30, 70, false},
      {9.99999f, 30, true},    // within 1.25e-6 of the left edge, relatively
      {9.999f, 30, false},     {30, 19.99999f, true},    {30, 19.9f, false}, {-1, -1, false},
  };
  // The tolerance grows with the size of the edge: 9.99999 is off by a millionth of 10 and counts
  // as on it, 9.999 is off by a ten-thousandth and does not.
  for (const auto& c : cases) EXPECT_EQ(RectContains(r, c.X, c.Y), c.Inside) << c.X << "," << c.Y;
  // At an edge of 0 the tolerance is tiny but not zero.
  EXPECT_TRUE(RectContains({0, 0, 427, 240}, 0, 0));
  // With the left edge at 0 there is no size to scale by, so even this minute step to the left is
  // outside; y lies on the top edge and would pass.
  EXPECT_FALSE(RectContains({0, 0, 427, 240}, -1e-30f, 0));
  EXPECT_FALSE(RectContains({0, 0, 427, 240}, 427, 0));
}

}  // namespace
}  // namespace kestrova
