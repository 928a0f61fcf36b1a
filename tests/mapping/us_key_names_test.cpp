#include "mapping/us_key_names.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(UsKeyNames, NamesOfAStandardKeyboard) {
  const struct {
    uint8_t Scan;
    bool Extended;
    const char* Name;
  } cases[] = {
      {0x01, false, "Esc"},        {0x02, false, "1"},          {0x0B, false, "0"},
      {0x0C, false, "-"},          {0x0D, false, "="},          {0x0E, false, "Backspace"},
      {0x0F, false, "Tab"},        {0x10, false, "Q"},          {0x1A, false, "["},
      {0x1C, false, "Enter"},      {0x1C, true, "Num Enter"},   {0x1D, false, "Ctrl"},
      {0x1D, true, "Right Ctrl"},  {0x1E, false, "A"},          {0x26, false, "L"},
      {0x27, false, ";"},          {0x28, false, "'"},          {0x29, false, "`"},
      {0x2A, false, "Shift"},      {0x2B, false, "\\"},         {0x2C, false, "Z"},
      {0x32, false, "M"},          {0x35, false, "/"},          {0x35, true, "Num /"},
      {0x36, false, "Right Shift"}, {0x37, false, "Num *"},     {0x37, true, "Prnt Scrn"},
      {0x38, false, "Alt"},        {0x38, true, "Right Alt"},   {0x39, false, "Space"},
      {0x3A, false, "Caps Lock"},  {0x3B, false, "F1"},         {0x44, false, "F10"},
      {0x45, false, "Pause"},      {0x45, true, "Num Lock"},    {0x46, false, "Scroll Lock"},
      {0x47, false, "Num 7"},      {0x47, true, "Home"},        {0x48, true, "Up"},
      {0x49, true, "Page Up"},     {0x4A, false, "Num -"},      {0x4B, true, "Left"},
      {0x4D, true, "Right"},       {0x4E, false, "Num +"},      {0x4F, true, "End"},
      {0x50, true, "Down"},        {0x51, true, "Page Down"},   {0x52, false, "Num 0"},
      {0x52, true, "Insert"},      {0x53, false, "Num Del"},    {0x53, true, "Delete"},
      {0x56, false, "\\"},         {0x57, false, "F11"},        {0x58, false, "F12"},
      {0x5B, true, "Left Windows"}, {0x5C, true, "Right Windows"}, {0x5D, true, "Application"},
      {0x59, false, "Num ="},      {0x7E, false, "Num ,"},      {0x64, false, "F13"},
      {0x76, false, "F24"},        {0x73, false, "Ro"},         {0x7D, false, "Yen"},
      {0x72, false, "Hangul"},     {0x20, true, "Mute"},        {0x30, true, "Volume Up"},
      {0x6A, true, "Browser Back"}, {0x22, true, "Play/Pause"},
      {0x00, false, ""},           {0x5A, false, ""},           {0x1E, true, ""},
      {0xF1, false, ""},           {0x64, true, ""},
  };
  TUsKeyNames names;
  for (const auto& c : cases) {
    AssignmentCode code = codes::Key(c.Scan, c.Extended);
    EXPECT_EQ(names.KeyName(code), c.Name) << std::hex << code;
  }
}

TEST(UsKeyNames, LowWordIsIgnored) {
  TUsKeyNames names;
  EXPECT_EQ(names.KeyName(0x001E0001), "A");
  EXPECT_EQ(names.KeyName(0x0000FFFF), "");
}

}  // namespace
}  // namespace kestrova
