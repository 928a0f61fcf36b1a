// The choice every platform shares, with a stand-in for the platform's own backend.
#include "output/device_factory.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "captured_log.h"
#include "output/log_vjoy_api.h"

namespace kestrova {
namespace {

// A vJoy library that only needs to be told apart from the log one.
class TPlatformVJoy : public TLogVJoyApi {
 public:
  // Passes no log because the tests look only at this object's dynamic type and never ask it to
  // write a line.
  TPlatformVJoy() : TLogVJoyApi(nullptr) {}
};

// Builds a backend whose own kind word is "driver". An unusable library is played by a factory
// that returns null, while unusableError decides what a caller who asked for "driver" by name gets
// then: an exception with that text, or no device if the text is empty.
TPlatformDeviceBackend<std::unique_ptr<IVJoyApi>> Platform(bool usable, std::string unusableError) {
  return {"driver", [usable]() -> std::unique_ptr<IVJoyApi> {
            if (!usable) return nullptr;
            return std::make_unique<TPlatformVJoy>();
          },
          std::move(unusableError), ""};
}

// Kind and WithLog are what the caller passes to ChooseVJoyApi, Usable and UnusableError shape the
// backend given to Platform, and Backend is the expected outcome.
struct TCase {
  std::string Kind;
  bool Usable;
  bool WithLog;
  std::string UnusableError;
  std::string Backend;  // "driver", "log" or "none"; empty: throws UnusableError
};

TEST(DeviceChoiceTest, KindsAndFallbacks) {
  const TCase cases[] = {
      {"auto", true, true, "", "driver"},        {"driver", true, false, "no driver", "driver"},
      {"auto", false, true, "no driver", "log"}, {"auto", false, false, "no driver", "none"},
      {"driver", false, true, "", "none"},       {"driver", false, true, "no driver", ""},
      {"log", true, false, "", "log"},           {"none", true, true, "", "none"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind + (c.Usable ? " usable" : " unusable") + (c.WithLog ? " with log" : ""));
    TCapturedLog captured;
    auto choose = [&] {
      return ChooseVJoyApi(c.Kind, c.WithLog ? captured.Log : nullptr, Platform(c.Usable, c.UnusableError));
    };
    if (c.Backend.empty()) {
      try {
        choose();
        FAIL() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.UnusableError);
      }
      continue;
    }
    auto choice = choose();
    EXPECT_EQ(choice.Backend, c.Backend);
    EXPECT_EQ(choice.Api == nullptr, c.Backend == "none");
    EXPECT_EQ(dynamic_cast<TPlatformVJoy*>(choice.Api.get()) != nullptr, c.Backend == "driver");
  }
}

TEST(DeviceChoiceTest, TheLogFallbackWritesToTheGivenLog) {
  TCapturedLog captured;
  auto api = ChooseVJoyApi("auto", captured.Log, Platform(false, "")).Api;
  ASSERT_TRUE(api);
  ASSERT_TRUE(api->AcquireVJD(1));
  ASSERT_TRUE(api->PlugIn());
  TJoystickFrame frame;
  frame.Buttons.set(2);
  api->Update(1, frame);
  EXPECT_NE(captured.Text().find("\"button\":3"), std::string::npos) << captured.Text();
}

TEST(DeviceChoiceTest, UnknownKindNamesThePlatformWord) {
  try {
    ChooseViGEmApi("uinput", nullptr, {"library", [] { return std::shared_ptr<IViGEmApi>(); }, "", ""});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown virtual pad backend \"uinput\" (expected auto, library, log or none)");
  }
}

TEST(DeviceChoiceTest, AnAbsentPadLibrarySaysWhyOnlyWhenNoneIsChosen) {
  const TPlatformDeviceBackend<std::shared_ptr<IViGEmApi>> missing{
      "library", [] { return std::shared_ptr<IViGEmApi>(); }, "", "needs its library"};
  struct TAbsentCase {
    std::string Kind;
    bool WithLog;
    std::string Note;
  };
  for (const TAbsentCase& c : {TAbsentCase{"auto", false, "needs its library"},
                               TAbsentCase{"library", true, "needs its library"},
                               TAbsentCase{"auto", true, ""},  // the log stands in
                               TAbsentCase{"none", false, ""}, TAbsentCase{"log", false, ""}}) {
    SCOPED_TRACE(c.Kind + (c.WithLog ? " with log" : ""));
    auto log = c.WithLog ? std::make_shared<TOutputLog>("") : nullptr;
    EXPECT_EQ(ChooseViGEmApi(c.Kind, log, missing).Note, c.Note);
  }
}

}  // namespace
}  // namespace kestrova
