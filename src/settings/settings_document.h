#pragma once
// The settings file as a typed document: one thin wrapper per element type over a pugixml node,
// so element and attribute names live in one place. A child element is appended the first time
// its accessor is used, which is what gives the file its element order; reading a missing
// container therefore sees an empty one (count 0).

#include <cstdint>
#include <span>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "settings/settings_values.h"

namespace kestrova {

class TXMLElement {
 public:
  explicit TXMLElement(pugi::xml_node node) : Node(node) {}
  pugi::xml_node XmlNode() const { return Node; }
  // A short path like Setting/WiiRemotes/WiiRemote[order="2"]/Button[name="A"] for messages.
  std::string Describe() const;
  // Throws TSettingsConversionError "Settings file: <why> (attribute "<attribute>" of <path>)."
  // with the element's place, for a value that reads but cannot be kept.
  [[noreturn]] void Refuse(const char* attribute, const std::string& why) const;

 protected:
  pugi::xml_node ChildElement(const char* name) const;
  std::string Text(const char* attribute) const;
  void SetText(const char* attribute, std::string_view value) const;
  // These throw TSettingsConversionError naming the element, attribute and text.
  int32_t ReadInteger(const char* attribute) const;
  double ReadFloat(const char* attribute) const;
  bool ReadBoolean(const char* attribute) const;
  // For attributes newer than the file format's first version: absent reads as the fallback.
  bool Has(const char* attribute) const { return static_cast<bool>(Node.attribute(attribute)); }
  // An integer from low to high; anything else, or nothing, throws TSettingsConversionError.
  int32_t ReadIntegerIn(const char* attribute, int32_t low, int32_t high) const;
  // A number from low to high; anything else throws TSettingsConversionError.
  double ReadFloatIn(const char* attribute, double low, double high, double fallback) const;
  bool ReadBooleanOr(const char* attribute, bool fallback) const { return Has(attribute) ? ReadBoolean(attribute) : fallback; }
  // One of the names; the text as found, or fallback when absent. Throws for any other text.
  std::string ReadName(const char* attribute, std::span<const char* const> names, const char* fallback) const;

  mutable pugi::xml_node Node;  // a handle: writing through it does not change the wrapper
};

// The elements named ItemName directly under a parent: count, item by index, add, and a
// forward range for loops (item by index walks the siblings each time).
template <class TItem>
class TXMLElementList : public TXMLElement {
 public:
  TXMLElementList(pugi::xml_node parent, const char* itemName) : TXMLElement(parent), ItemName(itemName) {}

  int Count() const {
    int count = 0;
    for (pugi::xml_node child : Node.children(ItemName)) {
      (void)child;
      ++count;
    }
    return count;
  }
  TItem Item(int index) const {
    int i = 0;
    for (pugi::xml_node child : Node.children(ItemName)) {
      if (i++ == index) return TItem(child);
    }
    throw TSettingsError("Settings file: no element " + std::string(ItemName) + " number " +
                         std::to_string(index + 1) + " in " + Describe() + ".");
  }
  TItem Add() const { return TItem(Node.append_child(ItemName)); }

  class Iterator {
   public:
    explicit Iterator(pugi::xml_named_node_iterator it) : It(it) {}
    TItem operator*() const { return TItem(*It); }
    Iterator& operator++() {
      ++It;
      return *this;
    }
    bool operator==(const Iterator& other) const { return It == other.It; }
    bool operator!=(const Iterator& other) const { return It != other.It; }

   private:
    pugi::xml_named_node_iterator It;
  };
  Iterator begin() const { return Iterator(Node.children(ItemName).begin()); }
  Iterator end() const { return Iterator(Node.children(ItemName).end()); }

 private:
  const char* ItemName;
};

// A layer's own code for the control of its Button or Box: <Layer n="2" value="..." turbo="10"/>.
// Newer than the rest of the file: a Button without Layer children falls through in every layer.
class TXMLLayerType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  int32_t Number(int32_t low, int32_t high) const { return ReadIntegerIn("n", low, high); }
  void SetNumber(int32_t value) const { SetText("n", FormatSettingsInteger(value)); }
  int32_t Value() const { return ReadInteger("value"); }
  void SetValue(int32_t value) const { SetText("value", FormatSettingsInteger(value)); }
  bool HasTurbo() const { return Has("turbo"); }
  int32_t Turbo(int32_t low, int32_t high) const { return ReadIntegerIn("turbo", low, high); }
  void SetTurbo(int32_t value) const { SetText("turbo", FormatSettingsInteger(value)); }
};

class TXMLLayerList : public TXMLElementList<TXMLLayerType> {
 public:
  explicit TXMLLayerList(pugi::xml_node parent) : TXMLElementList(parent, "Layer") {}
};

// What Button and Box have besides their own attributes: the turbo rate of the value (absent:
// none) and the Layer children.
class TXMLBindingType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  bool HasTurbo() const { return Has("turbo"); }
  int32_t Turbo(int32_t low, int32_t high) const { return ReadIntegerIn("turbo", low, high); }
  void SetTurbo(int32_t value) const { SetText("turbo", FormatSettingsInteger(value)); }
  TXMLLayerList Layer() const { return TXMLLayerList(Node); }
};

class TXMLButtonType : public TXMLBindingType {
 public:
  using TXMLBindingType::TXMLBindingType;
  std::string Name() const { return Text("name"); }
  void SetName(std::string_view value) const { SetText("name", value); }
  int32_t Value() const { return ReadInteger("value"); }
  void SetValue(int32_t value) const { SetText("value", FormatSettingsInteger(value)); }
};

class TXMLButtonTypeList : public TXMLElementList<TXMLButtonType> {
 public:
  explicit TXMLButtonTypeList(pugi::xml_node parent) : TXMLElementList(parent, "Button") {}
};

class TXMLRectType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  double Left() const { return ReadFloat("left"); }
  double Top() const { return ReadFloat("top"); }
  double Right() const { return ReadFloat("right"); }
  double Bottom() const { return ReadFloat("bottom"); }
  void SetLeft(float value) const { SetText("left", FormatSettingsFloat(value)); }
  void SetTop(float value) const { SetText("top", FormatSettingsFloat(value)); }
  void SetRight(float value) const { SetText("right", FormatSettingsFloat(value)); }
  void SetBottom(float value) const { SetText("bottom", FormatSettingsFloat(value)); }
};

class TXMLBoxType : public TXMLBindingType {
 public:
  using TXMLBindingType::TXMLBindingType;
  std::string Name() const { return Text("name"); }
  void SetName(std::string_view value) const { SetText("name", value); }
  int32_t Value() const { return ReadInteger("value"); }
  void SetValue(int32_t value) const { SetText("value", FormatSettingsInteger(value)); }
  bool Enabled() const { return ReadBoolean("enabled"); }
  void SetEnabled(bool value) const { SetText("enabled", FormatSettingsBoolean(value)); }
  // Newer than the rest of Box: absent reads as empty. Its reader checks it (a caption is one
  // short line, mapping/screen_regions.h).
  std::string Caption() const { return Text("caption"); }
  // Written after enabled, and only when not empty, so a file without captions has the old form.
  void SetCaption(std::string_view value) const {
    if (!value.empty()) SetText("caption", value);
  }
  TXMLRectType Rect() const { return TXMLRectType(ChildElement("Rect")); }
};

class TXMLScreenType : public TXMLElementList<TXMLBoxType> {
 public:
  explicit TXMLScreenType(pugi::xml_node screen) : TXMLElementList(screen, "Box") {}
};

// Gyro aiming and the trackpad; newer than the rest of the file, so every attribute may be
// absent and then reads as the caller's fallback. Names are checked against the caller's list,
// numbers against its range.
using TNameList = std::span<const char* const>;

class TXMLGyroType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  std::string Target(TNameList names, const char* fallback) const { return ReadName("target", names, fallback); }
  void SetTarget(std::string_view value) const { SetText("target", value); }
  std::string Activation(TNameList names, const char* fallback) const {
    return ReadName("activation", names, fallback);
  }
  void SetActivation(std::string_view value) const { SetText("activation", value); }
  // A control name of the GamePad.
  std::string Control(const std::string& fallback) const { return Has("control") ? Text("control") : fallback; }
  void SetControl(std::string_view value) const { SetText("control", value); }
  std::string Turn(TNameList names, const char* fallback) const { return ReadName("turn", names, fallback); }
  void SetTurn(std::string_view value) const { SetText("turn", value); }
  bool InvertX(bool fallback) const { return ReadBooleanOr("invertX", fallback); }
  void SetInvertX(bool value) const { SetText("invertX", FormatSettingsBoolean(value)); }
  bool InvertY(bool fallback) const { return ReadBooleanOr("invertY", fallback); }
  void SetInvertY(bool value) const { SetText("invertY", FormatSettingsBoolean(value)); }
  // The numbers are written to the given decimal places, as the window shows them.
  double PointerSensitivity(double low, double high, double fallback) const {
    return ReadFloatIn("pointerSensitivity", low, high, fallback);
  }
  void SetPointerSensitivity(float value, int decimals) const {
    SetText("pointerSensitivity", FormatSettingsDecimal(value, decimals));
  }
  // Percent of full deflection per degree a second.
  bool HasStickPercent() const { return Has("stickPercent"); }
  double StickPercent(double low, double high, double fallback) const {
    return ReadFloatIn("stickPercent", low, high, fallback);
  }
  void SetStickPercent(float value, int decimals) const { SetText("stickPercent", FormatSettingsDecimal(value, decimals)); }
  // Files written before stickPercent: the fraction of full deflection (1 = full) per degree a
  // second. Read only.
  bool HasStickFraction() const { return Has("stickSensitivity"); }
  double StickFraction(double low, double high, double fallback) const {
    return ReadFloatIn("stickSensitivity", low, high, fallback);
  }
  double DeadBand(double low, double high, double fallback) const { return ReadFloatIn("deadBand", low, high, fallback); }
  void SetDeadBand(float value, int decimals) const { SetText("deadBand", FormatSettingsDecimal(value, decimals)); }
};

class TXMLTrackpadType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  bool Enabled(bool fallback) const { return ReadBooleanOr("enabled", fallback); }
  void SetEnabled(bool value) const { SetText("enabled", FormatSettingsBoolean(value)); }
  double Sensitivity(double low, double high, double fallback) const {
    return ReadFloatIn("sensitivity", low, high, fallback);
  }
  void SetSensitivity(float value, int decimals) const { SetText("sensitivity", FormatSettingsDecimal(value, decimals)); }
};

class TXMLMotionType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  TXMLGyroType Gyro() const { return TXMLGyroType(ChildElement("Gyro")); }
  TXMLTrackpadType Trackpad() const { return TXMLTrackpadType(ChildElement("Trackpad")); }
};

class TXMLWiiUGamePadType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  TXMLButtonTypeList Button() const { return TXMLButtonTypeList(Node); }
  TXMLScreenType Screen() const { return TXMLScreenType(ChildElement("Screen")); }
  // Written after Screen; absent in files of earlier versions.
  bool HasMotion() const { return static_cast<bool>(Node.child("Motion")); }
  TXMLMotionType Motion() const { return TXMLMotionType(ChildElement("Motion")); }
};

class TXMLExtensionType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  std::string Type() const { return Text("type"); }
  void SetType(std::string_view value) const { SetText("type", value); }
  TXMLButtonTypeList Button() const { return TXMLButtonTypeList(Node); }
};

class TXMLExtensionsType : public TXMLElementList<TXMLExtensionType> {
 public:
  explicit TXMLExtensionsType(pugi::xml_node extensions) : TXMLElementList(extensions, "Extension") {}
};

// A controller that can be plugged in more than once: "order" is its slot.
class TXMLOrderedControllerType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  int32_t Order() const { return ReadInteger("order"); }
  void SetOrder(int32_t value) const { SetText("order", FormatSettingsInteger(value)); }
  TXMLButtonTypeList Button() const { return TXMLButtonTypeList(Node); }
};

class TXMLWiiRemoteType : public TXMLOrderedControllerType {
 public:
  using TXMLOrderedControllerType::TXMLOrderedControllerType;
  TXMLExtensionsType Extensions() const { return TXMLExtensionsType(ChildElement("Extensions")); }
};

class TXMLWiiRemotesType : public TXMLElementList<TXMLWiiRemoteType> {
 public:
  explicit TXMLWiiRemotesType(pugi::xml_node remotes) : TXMLElementList(remotes, "WiiRemote") {}
};

class TXMLGCControllerType : public TXMLOrderedControllerType {
 public:
  using TXMLOrderedControllerType::TXMLOrderedControllerType;
};

class TXMLGCControllersType : public TXMLElementList<TXMLGCControllerType> {
 public:
  explicit TXMLGCControllersType(pugi::xml_node controllers)
      : TXMLElementList(controllers, "GCController") {}
};

class TXMLWiiUProControllerType : public TXMLOrderedControllerType {
 public:
  using TXMLOrderedControllerType::TXMLOrderedControllerType;
};

class TXMLWiiUProControllersType : public TXMLElementList<TXMLWiiUProControllerType> {
 public:
  explicit TXMLWiiUProControllersType(pugi::xml_node controllers)
      : TXMLElementList(controllers, "WiiUProController") {}
};

// A program that selects a profile while it is in front: its file name ("game.exe"), its
// window class ("supertuxkart"), or both. Read through ReadSettingsPrograms, which checks them.
class TXMLProgramType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  bool HasExe() const { return Has("exe"); }
  std::string Exe() const { return Text("exe"); }
  void SetExe(std::string_view value) const { SetText("exe", value); }
  bool HasClass() const { return Has("class"); }
  std::string Class() const { return Text("class"); }
  void SetClass(std::string_view value) const { SetText("class", value); }
};

class TXMLProgramsType : public TXMLElementList<TXMLProgramType> {
 public:
  explicit TXMLProgramsType(pugi::xml_node programs) : TXMLElementList(programs, "Program") {}
};

class TXMLKestrovaType : public TXMLElement {
 public:
  using TXMLElement::TXMLElement;
  // Empty when the attribute is missing.
  std::string Os() const { return Text("os"); }
  bool HasOs() const { return static_cast<bool>(Node.attribute("os")); }
  void SetOs(std::string_view value) const { SetText("os", value); }
  TXMLWiiUGamePadType WiiUGamePad() const { return TXMLWiiUGamePadType(ChildElement("WiiUGamePad")); }
  TXMLWiiRemotesType WiiRemotes() const { return TXMLWiiRemotesType(ChildElement("WiiRemotes")); }
  TXMLGCControllersType GCControllers() const {
    return TXMLGCControllersType(ChildElement("GCControllers"));
  }
  TXMLWiiUProControllersType WiiUProControllers() const {
    return TXMLWiiUProControllersType(ChildElement("WiiUProControllers"));
  }
  // Written after WiiUProControllers, and only when a profile names programs; absent in files of
  // earlier versions and in plain settings files.
  bool HasPrograms() const { return static_cast<bool>(Node.child("Programs")); }
  TXMLProgramsType Programs() const { return TXMLProgramsType(ChildElement("Programs")); }
};

// Owns the XML tree; the wrappers above are handles into it and must not outlive it.
class TSettingsDocument {
 public:
  TSettingsDocument();
  TSettingsDocument(TSettingsDocument&&) noexcept = default;
  TSettingsDocument& operator=(TSettingsDocument&&) noexcept = default;

  TXMLKestrovaType Setting() const;

  // The file text: declaration with version "1.0" and encoding "utf-8", two spaces per level.
  std::string ToText() const;
  // Writes the file through ReplaceFileContent (a temporary file beside the target, flushed to the
  // disk, then renamed over it), so a failed save leaves the old file as it was. Throws
  // TSettingsError.
  void SaveToFile(const std::string& fileName) const;

  // The name the text was parsed under (the file name); empty for a new document.
  const std::string& SourceName() const { return Source; }
  // "file: line 12: " for an element read from the text, "file: " when its line is unknown (an
  // element added since), "" for a new document: the start of a message about that element.
  std::string Where(const TXMLElement& element) const { return Where(element.XmlNode().offset_debug()); }
  std::string Where(std::ptrdiff_t offset) const;
  // The error's message, preceded by Where its element is when the error knows.
  std::string Located(const TSettingsConversionError& error) const;

 private:
  friend TSettingsDocument NewSettingsDocument();
  friend TSettingsDocument ParseSettingsText(std::string_view text, const std::string& sourceName);
  std::unique_ptr<pugi::xml_document> Document;
  std::string Source;
  // Offsets at which the parsed text's lines begin; empty when the parser's offsets are not
  // offsets of that text (a UTF-16 file is converted first).
  std::vector<size_t> LineStarts;
};

// Files larger than this are refused: a real settings file is some tens of kilobytes.
inline constexpr uint64_t MaxSettingsFileSize = 4 * 1024 * 1024;
// Deeper trees are refused; the format itself is six levels deep.
inline constexpr int MaxSettingsDepth = 64;

// A new document whose root element is Setting.
TSettingsDocument NewSettingsDocument();
// Parses a file. Throws TSettingsError with the parser's message (file name, line, column) when
// it cannot be read or is not well-formed, or when the root element is not Setting.
TSettingsDocument LoadSettingsDocument(const std::string& fileName);
TSettingsDocument ParseSettingsText(std::string_view text, const std::string& sourceName);

}  // namespace kestrova
