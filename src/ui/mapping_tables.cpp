/*
 * Holds the rows of the mapping pages as constant tables, one function per group of controls.
 * CreateGroupBox in mapping_page.cpp walks a table column by column and row by row, shows each
 * caption as a label and looks up the control of that name in the controller it was given. So the
 * order here is both the order on screen and the order of a page's Buttons(). The tables hold no
 * controller of their own, which lets several pages share one.
 */
#include "ui/mapping_tables.h"

namespace kestrova {

// The motion group also fills its list of activating controls from this table, first column first,
// and falls back to the entry named ZL. A row added here therefore shows up in that list too, and
// the ZL row has to stay.
const TMappingGroup& GamePadButtons() {
  // Built at the first call and kept until the program ends, so callers may hold the reference.
  // The braces nest as list of columns, column, its Rows, row: a further column starts with three
  // braces before its first caption, the first column with four.
  static const TMappingGroup group = {
      "Button Mapping",
      {{{{"L", "L"},
         {"ZL", "ZL"},
         {"Left Stick Down", "LStickDown"},
         {"Left Stick Up", "LStickUp"},
         {"Left Stick Right", "LStickRight"},
         {"Left Stick Left", "LStickLeft"},
         {"Left Stick Click", "LStickClick"},
         {"Down", "Down"},
         {"Up", "Up"},
         {"Right", "Right"},
         {"Left", "Left"},
         {"-", "Minus"},
         {"+", "Plus"}}},
       {{{"R", "R"},
         {"ZR", "ZR"},
         {"Right Stick Down", "RStickDown"},
         {"Right Stick Up", "RStickUp"},
         {"Right Stick Right", "RStickRight"},
         {"Right Stick Left", "RStickLeft"},
         {"Right Stick Click", "RStickClick"},
         {"Y", "Y"},
         {"X", "X"},
         {"B", "B"},
         {"A", "A"},
         {"HOME", "HOME"},
         {"TV", "TV"}}}}};
  return group;
}

// The Classic Controller's table repeats every control name used here, and both groups lie on the
// same page. What keeps them apart is the controller handed to CreateGroupBox, not the name:
// "Down" is looked up once in the remote and once in its Classic.
const TMappingGroup& WiiRemoteButtons() {
  // Caption and name differ where the caption is a sign: the "-" row looks up the control Minus,
  // and its button gets the object name ButtonMinus. Changing a caption changes only the label,
  // while changing a name binds another control.
  static const TMappingGroup group = {"Wii Remote",
                                      {{{{"Down", "Down"},
                                         {"Up", "Up"},
                                         {"Right", "Right"},
                                         {"Left", "Left"},
                                         {"2", "2"},
                                         {"1", "1"},
                                         {"B", "B"},
                                         {"A", "A"},
                                         {"-", "Minus"},
                                         {"+", "Plus"},
                                         {"HOME", "HOME"}}}}};
  return group;
}

// Looked up in the remote's Nunchuk, whose single stick has plain Stick... names without an L or
// R. A name that the controller lacks isn't reported: ControlNamed returns null and the button is
// made without a control.
const TMappingGroup& NunchukButtons() {
  static const TMappingGroup group = {"Nunchuk",
                                      {{{{"Z", "Z"},
                                         {"C", "C"},
                                         {"Stick Down", "StickDown"},
                                         {"Stick Up", "StickUp"},
                                         {"Stick Right", "StickRight"},
                                         {"Stick Left", "StickLeft"}}}}};
  return group;
}

// The captions y, x, b and a are in small letters, but their control names are capitals; the
// lookup goes by the name, so the two spellings mustn't be made alike on the name's side.
const TMappingGroup& ClassicButtons() {
  // The columns differ in length, 15 rows against 8. The layout puts the spare height below the
  // last row, so "Left Stick Down" stands level with "Down" and the room under the eighth row of
  // the second column stays empty.
  static const TMappingGroup group = {"Classic Controller",
                                      {{{{"Down", "Down"},
                                         {"Up", "Up"},
                                         {"Right", "Right"},
                                         {"Left", "Left"},
                                         {"y", "Y"},
                                         {"x", "X"},
                                         {"b", "B"},
                                         {"a", "A"},
                                         {"-", "Minus"},
                                         {"+", "Plus"},
                                         {"HOME", "HOME"},
                                         {"L", "L"},
                                         {"R", "R"},
                                         {"ZL", "ZL"},
                                         {"ZR", "ZR"}}},
                                       {{{"Left Stick Down", "LStickDown"},
                                         {"Left Stick Up", "LStickUp"},
                                         {"Left Stick Right", "LStickRight"},
                                         {"Left Stick Left", "LStickLeft"},
                                         {"Right Stick Down", "RStickDown"},
                                         {"Right Stick Up", "RStickUp"},
                                         {"Right Stick Right", "RStickRight"},
                                         {"Right Stick Left", "RStickLeft"}}}}};
  return group;
}

// Differs from the Classic's table in the capital captions and in the two stick clicks, which make
// the second column 10 rows long. The tables are separate, so a change to one has to be repeated
// in the other where it is meant for both.
const TMappingGroup& ProControllerButtons() {
  static const TMappingGroup group = {"Button Mapping",
                                      {{{{"Down", "Down"},
                                         {"Up", "Up"},
                                         {"Right", "Right"},
                                         {"Left", "Left"},
                                         {"Y", "Y"},
                                         {"X", "X"},
                                         {"B", "B"},
                                         {"A", "A"},
                                         {"-", "Minus"},
                                         {"+", "Plus"},
                                         {"HOME", "HOME"},
                                         {"L", "L"},
                                         {"R", "R"},
                                         {"ZL", "ZL"},
                                         {"ZR", "ZR"}}},
                                       {{{"Left Stick Down", "LStickDown"},
                                         {"Left Stick Up", "LStickUp"},
                                         {"Left Stick Right", "LStickRight"},
                                         {"Left Stick Left", "LStickLeft"},
                                         {"Left Stick Click", "LStickClick"},
                                         {"Right Stick Down", "RStickDown"},
                                         {"Right Stick Up", "RStickUp"},
                                         {"Right Stick Right", "RStickRight"},
                                         {"Right Stick Left", "RStickLeft"},
                                         {"Right Stick Click", "RStickClick"}}}}};
  return group;
}

// The settings file names the GameCube sticks crosswise: the "C-Stick" rows map the controls
// named CtrlStick... and the "Ctrl Stick" rows the controls named CStick...
const TMappingGroup& GameCubeButtons() {
  // For example, the row "C-Stick Down" binds the control CtrlStickDown, and its button is named
  // ButtonCtrlStickDown; "Ctrl Stick Down" binds CStickDown. Making the names match the captions
  // would make each row edit the other stick's code. Captions are read as Latin-1, so other
  // characters would not show properly.
  static const TMappingGroup group = {"Button Mapping",
                                      {{{{"Down", "Down"},
                                         {"Up", "Up"},
                                         {"Right", "Right"},
                                         {"Left", "Left"},
                                         {"Y", "Y"},
                                         {"X", "X"},
                                         {"B", "B"},
                                         {"A", "A"},
                                         {"Start/Pause", "Start"},
                                         {"L", "L"},
                                         {"R", "R"},
                                         {"Z", "Z"}}},
                                       {{{"C-Stick Down", "CtrlStickDown"},
                                         {"C-Stick Up", "CtrlStickUp"},
                                         {"C-Stick Right", "CtrlStickRight"},
                                         {"C-Stick Left", "CtrlStickLeft"},
                                         {"Ctrl Stick Down", "CStickDown"},
                                         {"Ctrl Stick Up", "CStickUp"},
                                         {"Ctrl Stick Right", "CStickRight"},
                                         {"Ctrl Stick Left", "CStickLeft"}}}}};
  return group;
}

}  // namespace kestrova
