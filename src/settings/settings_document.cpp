/*
 * Reads, checks and writes the settings XML on top of pugixml. A load goes through ReadWholeFile
 * into ParseSettingsText, which refuses broken XML, a wrong root and too deep nesting, and notes
 * where each line starts if the text is UTF-8. The typed readers of TXMLElement then check single
 * attributes and throw errors that carry the element's byte offset, which Located turns into a
 * file and line. Saving goes the other way, through ToText and then a replacement of the whole
 * file.
 */
#include "settings/settings_document.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "system/file_access.h"
#include "system/utf8_path.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// A stream that fails to open need not set errno, so 0 must not be shown as a system message,
// which would read like success.
std::string ErrnoText(int error) {
  return error != 0 ? std::generic_category().message(error) : std::string("unknown error");
}

std::string ReadWholeFile(const std::string& fileName) {
  const fs::path path = PathFromUtf8(fileName);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Both are tested because a missing file can be told by the status alone, without an error code;
  // then the text is supplied here.
  if (ec || !fs::exists(status)) {
    throw TSettingsError("Cannot open the settings file " + Quoted(fileName) + ": " +
                         (ec ? ec.message() : std::string("No such file or directory")));
  }
  if (fs::is_directory(status)) {
    throw TSettingsError("Cannot open the settings file " + Quoted(fileName) + ": it is a folder");
  }
  // Cleared so that the message below cannot show an error left over from an earlier call.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TSettingsError("Cannot open the settings file " + Quoted(fileName) + ": " + ErrnoText(errno));
  // Read at most one byte past the limit; the size reported up front can lie (pipes, /proc).
  std::string data;
  char chunk[64 * 1024];
  // The last chunk is usually short, which makes read fail though bytes arrived; gcount keeps
  // them. A file of 70000 bytes comes as 65536 and then 4464, and the next try gives 0 and ends
  // the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    data.append(chunk, static_cast<size_t>(in.gcount()));
    if (data.size() > MaxSettingsFileSize) {
      throw TSettingsError("The settings file " + Quoted(fileName) + " is too large (more than " +
                           std::to_string(MaxSettingsFileSize / (1024 * 1024)) + " MB).");
    }
  }
  if (in.bad()) throw TSettingsError("Cannot read the settings file " + Quoted(fileName) + ".");
  return data;
}

// 1-based line and column of a byte offset, for the parser's message.
std::pair<size_t, size_t> LineAndColumn(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// The deepest nesting of elements, with the root element as 1: a Program inside Programs inside
// Setting gives 3. It walks without recursion, so a very deep file cannot use up the call stack.
// Text and comments are visited but do not count.
int TreeDepth(pugi::xml_node root) {
  int depth = 0, deepest = 0;
  pugi::xml_node node = root.first_child();
  while (node) {
    if (node.type() == pugi::node_element) deepest = std::max(deepest, depth + 1);
    if (node.first_child()) {
      node = node.first_child();
      ++depth;
      continue;
    }
    // Climbs until a node has a next sibling, taking back one level for each step up. Reaching the
    // root means the whole tree has been seen.
    while (node && !node.next_sibling() && node != root) {
      node = node.parent();
      --depth;
    }
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return deepest;
}

// pugixml hands its output over in pieces, so each call adds to Text.
class TStringWriter : public pugi::xml_writer {
 public:
  void write(const void* data, size_t size) override { Text.append(static_cast<const char*>(data), size); }
  std::string Text;
};

}  // namespace

// --- TXMLElement

std::string TXMLElement::Describe() const {
  std::string path;
  // Goes from the element up to the root, putting each part in front, and stops at the document
  // node, which is no element. Of the keys only the first one present is shown, so a Control with
  // name="A" inside Setting gives Setting/Control[name="A"].
  for (pugi::xml_node node = Node; node && node.type() == pugi::node_element; node = node.parent()) {
    std::string part = node.name();
    for (const char* key : {"name", "order", "type", "n"}) {
      if (pugi::xml_attribute attribute = node.attribute(key)) {
        part += std::string("[") + key + "=\"" + attribute.value() + "\"]";
        break;
      }
    }
    path = path.empty() ? part : part + "/" + path;
  }
  return path;
}

// Can be const although it may add to the tree, because Node is only a handle to it. Calling it
// twice with one name gives the same element.
pugi::xml_node TXMLElement::ChildElement(const char* name) const {
  pugi::xml_node child = Node.child(name);
  return child ? child : Node.append_child(name);
}

// A missing attribute reads as empty text, so the two cannot be told apart here.
std::string TXMLElement::Text(const char* attribute) const { return Node.attribute(attribute).value(); }

void TXMLElement::SetText(const char* attribute, std::string_view value) const {
  pugi::xml_attribute existing = Node.attribute(attribute);
  if (!existing) existing = Node.append_attribute(attribute);
  existing.set_value(std::string(value).c_str());
}

namespace {
[[noreturn]] void ThrowConversion(const TXMLElement& element, const char* attribute, const char* text,
                                  const char* typeName, bool present) {
  // pugixml gives -1 for a node that was not parsed from text; Located then leaves out the place.
  const std::ptrdiff_t offset = element.XmlNode().offset_debug();
  if (!present) {
    throw TSettingsConversionError("Settings file: attribute \"" + std::string(attribute) + "\" of " +
                                       element.Describe() + " is missing; it must be " + typeName + ".",
                                   offset);
  }
  throw TSettingsConversionError("Settings file: '" + std::string(text) + "' is not " + typeName +
                                     " (attribute \"" + attribute + "\" of " + element.Describe() + ").",
                                 offset);
}
}  // namespace

int32_t TXMLElement::ReadInteger(const char* attribute) const {
  pugi::xml_attribute a = Node.attribute(attribute);
  // A missing attribute is an error like a bad one, but gets its own message. Calling value() on
  // the missing attribute is fine, as pugixml gives an empty text for it.
  std::optional<int32_t> value = a ? ParseSettingsInteger(a.value()) : std::nullopt;
  if (!value) ThrowConversion(*this, attribute, a.value(), "an integer", static_cast<bool>(a));
  return *value;
}

int32_t TXMLElement::ReadIntegerIn(const char* attribute, int32_t low, int32_t high) const {
  pugi::xml_attribute a = Node.attribute(attribute);
  std::optional<int32_t> value = a ? ParseSettingsInteger(a.value()) : std::nullopt;
  // Both ends belong to the range, and the message names it even when the text is no number: with
  // 0 to 10, "11" and "x" both are "not an integer from 0 to 10".
  if (!value || *value < low || *value > high) {
    const std::string range = "an integer from " + std::to_string(low) + " to " + std::to_string(high);
    ThrowConversion(*this, attribute, a.value(), range.c_str(), static_cast<bool>(a));
  }
  return *value;
}

// For callers whose own rule turns down a value that reads well; it gives the same element path
// and offset as the readers do.
void TXMLElement::Refuse(const char* attribute, const std::string& why) const {
  throw TSettingsConversionError(
      "Settings file: " + why + " (attribute \"" + attribute + "\" of " + Describe() + ").", Node.offset_debug());
}

double TXMLElement::ReadFloat(const char* attribute) const {
  pugi::xml_attribute a = Node.attribute(attribute);
  std::optional<double> value = ParseSettingsFloat(a.value());  // missing reads as empty: 0
  if (!value) ThrowConversion(*this, attribute, a.value(), "a number", true);
  return *value;
}

double TXMLElement::ReadFloatIn(const char* attribute, double low, double high, double fallback) const {
  pugi::xml_attribute a = Node.attribute(attribute);
  // Only a missing attribute gives the fallback, which is not held against the range. One that is
  // present but wrong is an error, not a fallback.
  if (!a) return fallback;
  std::optional<double> value = ParseSettingsFloat(a.value());
  // Written as a negated "inside" test so that NaN is refused too: every comparison with it is
  // false, and "below or above" would let it through.
  if (!value || !(*value >= low && *value <= high)) {
    const std::string range = "a number from " + FormatSettingsFloat(static_cast<float>(low)) + " to " +
                              FormatSettingsFloat(static_cast<float>(high));
    ThrowConversion(*this, attribute, a.value(), range.c_str(), true);
  }
  return *value;
}

std::string TXMLElement::ReadName(const char* attribute, std::span<const char* const> names,
                                  const char* fallback) const {
  pugi::xml_attribute a = Node.attribute(attribute);
  if (!a) return fallback;
  // The match is exact, letter case included. When none fits, the message lists the names allowed,
  // as in "one of left, right".
  for (const char* name : names)
    if (std::strcmp(a.value(), name) == 0) return name;
  std::string expected;
  for (const char* name : names) expected += (expected.empty() ? "one of " : ", ") + std::string(name);
  ThrowConversion(*this, attribute, a.value(), expected.c_str(), true);
}

bool TXMLElement::ReadBoolean(const char* attribute) const {
  pugi::xml_attribute a = Node.attribute(attribute);
  std::optional<bool> value = a ? ParseSettingsBoolean(a.value()) : std::nullopt;
  if (!value) ThrowConversion(*this, attribute, a.value(), "a boolean (true or false)", static_cast<bool>(a));
  return *value;
}

// --- TSettingsDocument

TSettingsDocument::TSettingsDocument() : Document(std::make_unique<pugi::xml_document>()) {}

// The document lives on the heap behind a pointer, so handles given out here stay valid when that
// pointer is moved, but not once the document is gone.
TXMLKestrovaType TSettingsDocument::Setting() const { return TXMLKestrovaType(Document->document_element()); }

std::string TSettingsDocument::ToText() const {
  // A parsed file may come without a declaration, and then one is put in front of everything else.
  pugi::xml_node declaration = Document->first_child();
  if (declaration.type() != pugi::node_declaration) {
    declaration = Document->prepend_child(pugi::node_declaration);
  }
  for (const char* key : {"version", "encoding"}) {
    if (!declaration.attribute(key)) declaration.append_attribute(key);
  }
  // Set whatever the source said, because the output is UTF-8: a file read as UTF-16 must not keep
  // its old label.
  declaration.attribute("version").set_value("1.0");
  declaration.attribute("encoding").set_value("utf-8");
  TStringWriter writer;
  Document->save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  return writer.Text;
}

void TSettingsDocument::SaveToFile(const std::string& fileName) const {
  const std::string text = ToText();
  fs::path target = PathFromUtf8(fileName);
  auto fail = [&](const std::string& reason) {
    throw TSettingsError("Cannot save the settings file " + Quoted(fileName) + ": " + reason);
  };
  // fail always throws, so the code after each call can rely on its condition being false.
  if (target.filename().empty()) fail("no file name");

  std::error_code ec;
  // Saving onto a symbolic link writes the file it points to (the rename below would replace the
  // link itself); a chain of links is followed to its end.
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    // Links that point at each other would never end, so the chain is cut after 40 steps.
    if (hops == 40) fail("too many symbolic links");
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) fail(ec.message());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  if (fs::is_directory(target, ec)) fail("a folder of that name is in the way");

  try {
    ReplaceFileContent(target, text, false);
  } catch (const std::runtime_error& e) {
    fail(e.what());
  }
}

std::string TSettingsDocument::Where(std::ptrdiff_t offset) const {
  if (Source.empty()) return {};
  if (offset < 0 || LineStarts.empty()) return Source + ": ";
  const auto after = std::upper_bound(LineStarts.begin(), LineStarts.end(), static_cast<size_t>(offset));
  return Source + ": line " + std::to_string(after - LineStarts.begin()) + ": ";
}

std::string TSettingsDocument::Located(const TSettingsConversionError& error) const {
  return error.Offset < 0 ? std::string(error.what()) : Where(error.Offset) + error.what();
}

// --- creation and parsing

TSettingsDocument NewSettingsDocument() {
  // Source stays empty, so errors about a document made this way name no file. ToText adds the
  // encoding to the declaration.
  TSettingsDocument document;
  pugi::xml_node declaration = document.Document->append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  document.Document->append_child("Setting");
  return document;
}

TSettingsDocument ParseSettingsText(std::string_view text, const std::string& sourceName) {
  TSettingsDocument document;
  // parse_declaration keeps the declaration in the tree, where ToText finds it and adds no second
  // one. pugixml works on its own copy, so text need not outlive the call. Empty text is refused
  // as having no root element.
  pugi::xml_parse_result result = document.Document->load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_declaration, pugi::encoding_auto);
  if (!result) {
    auto [line, column] = LineAndColumn(text, static_cast<size_t>(result.offset));
    throw TSettingsError(sourceName + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": " + result.description());
  }
  pugi::xml_node root = document.Document->document_element();
  if (std::string_view(root.name()) != "Setting") {
    throw TSettingsError(sourceName + " is not a settings file: its root element is <" +
                         std::string(root.name()) + ">, expected <Setting>.");
  }
  if (TreeDepth(*document.Document) > MaxSettingsDepth) {
    throw TSettingsError(sourceName + ": elements are nested more than " + std::to_string(MaxSettingsDepth) +
                         " levels deep; this is not a settings file.");
  }
  document.Source = sourceName;
  // The offsets of nodes count in the parser's buffer, which matches text byte for byte only when
  // nothing was converted. For other encodings the list stays empty, and errors name the file
  // without a line. "a\nb\n" gives the starts 0, 2 and 4.
  if (result.encoding == pugi::encoding_utf8) {
    document.LineStarts.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') document.LineStarts.push_back(i + 1);
  }
  return document;
}

TSettingsDocument LoadSettingsDocument(const std::string& fileName) {
  // Failures to read and to parse both come as TSettingsError with the file name in the message,
  // so callers need only one handler.
  return ParseSettingsText(ReadWholeFile(fileName), fileName);
}

}  // namespace kestrova
