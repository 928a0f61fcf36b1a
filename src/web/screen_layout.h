#pragma once
// What the console's input page shows on the GamePad's screen: the enabled screen regions of the
// settings in use, with their captions, and the profile's name. The web module only reads it
// (from connection threads, at any time); a layer above keeps it up to date.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_request.h"

namespace kestrova {

// One region as the page draws it, in pixels of the GamePad's 854 x 480 screen.
struct TLayoutBox {
  std::string Caption;  // what the box says: the region's caption, or its name
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TLayoutBox&, const TLayoutBox&) = default;
};

struct TScreenLayoutSnapshot {
  uint64_t Version = 0;  // the source's version when it was made
  std::string Profile;
  std::vector<TLayoutBox> Boxes;  // enabled regions only, in the list's order
};

class IScreenLayout {
 public:
  virtual ~IScreenLayout() = default;
  // Goes up with every change of what Snapshot gives; cheap, asked for every frame a console sends.
  virtual uint64_t Version() const = 0;
  // The layout as it is now; never null. Its Version is at least what Version() said before.
  virtual std::shared_ptr<const TScreenLayoutSnapshot> Snapshot() const = 0;
};

// The screen the coordinates are pixels of.
inline constexpr int GamePadScreenWidth = 854;
inline constexpr int GamePadScreenHeight = 480;

// The JSON text the pages read, from GET "/layout.json" and in the WebSocket's text frames:
// {"version":N,"profile":"...","width":854,"height":480,"regions":[{"caption":"...","left":L,
// "top":T,"right":R,"bottom":B},...]}, numbers in their shortest form.
std::string ScreenLayoutJson(const TScreenLayoutSnapshot& snapshot);

// The version a "since=N" parameter of the query names; nothing when there is none or it is no
// decimal number.
std::optional<uint64_t> SinceVersion(std::string_view query);

// GET "/layout.json": 404 without a layout; 204 when "since" names the current version (the page
// has it); else 200 with the JSON. Never kept by the browser: it changes while the page is open.
void AnswerScreenLayout(const IScreenLayout* layout, const TWebRequest& request, TWebResponse& response);

}  // namespace kestrova
