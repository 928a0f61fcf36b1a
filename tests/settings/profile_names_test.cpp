/*
 * Pins down the rules for profile names, which double as file names, with tables of inputs and
 * expected results. ProfileNameProblem gives the reason a name is refused, or an empty string;
 * ProfileNameFrom turns a file name into a name that passes that check; SameProfileName decides
 * whether two names clash; IsMovedAsideName recognises the form given to damaged files. The
 * functions depend on one another's rules: a name in the set-aside form is refused by the check,
 * so the conversion has to alter it. Names are UTF-8, and lengths count characters, not bytes.
 */
#include "settings/profile_names.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova {
namespace {

struct TNameCase {
  // A std::string and not a char pointer, because one case holds a zero byte in the middle and
  // gives its length, 8; a pointer would end the name at "nul".
  std::string Name;
  const char* Refusal;  // a part of the reason, or null when the name is taken
};

TEST(ProfileNames, TakesPlainNamesAndRefusesWhatIsNoFileNameOnBothSystems) {
  // The device rule looks at the part before the first dot, without trailing spaces and in any
  // letter case: "nul.tar.gz" and "AUX .txt" are refused, while "CONSOLE", "COM10" and "LPT" are
  // not whole device names and pass.
  const TNameCase cases[] = {
      {"Game", nullptr},
      {"Super Tux Kart 2", nullptr},
      {"Mario Kart (Wii U)", nullptr},
      {"a.b", nullptr},
      {"Console's & mine, #1!", nullptr},
      {"\xC3\x89t\xC3\xA9 \xE2\x80\x93 \xE6\xB8\xB8\xE6\x88\x8F", nullptr},  // "Été – 游戏"
      {"CONSOLE", nullptr},                                                 // longer than a device name
      {"COM10", nullptr},
      {"LPT", nullptr},
      {"Xbroken 20240102-030405", nullptr},
      {"Game broken 2024-01-02", nullptr},
      {std::string(64, 'x'), nullptr},
      {std::string(32, 'x') + std::string(32, 'x').replace(0, 2, "\xC3\xA9"), nullptr},  // 63 characters, 65 bytes
      {"", "needs a name"},
      {std::string(65, 'x'), "at most 64 characters"},
      {"a/b", "/ or \\"},
      {"/", "/ or \\"},
      {"a\\b", "/ or \\"},
      {"..\\..\\evil", "/ or \\"},
      {"a\tb", "control characters"},
      {"line\nbreak", "control characters"},
      {std::string("nul\0byte", 8), "control characters"},
      {"del\x7F", "control characters"},
      {"c1\xC2\x85", "control characters"},  // U+0085, next line
      {"not utf-8 \xFF", "not UTF-8"},
      {"\xC0\xAF", "not UTF-8"},  // an overlong "/"
      {".", "names a folder"},
      {"..", "names a folder"},
      {"Game.", "end with a dot"},
      {"Game ", "begin or end with a space"},
      {" Game", "begin or end with a space"},
      {"a<b", "< > : \" | ? *"},
      {"a>b", "< > : \" | ? *"},
      {"C:Game", "< > : \" | ? *"},
      {"say \"hi\"", "< > : \" | ? *"},
      {"a|b", "< > : \" | ? *"},
      {"why?", "< > : \" | ? *"},
      {"*", "< > : \" | ? *"},
      {"CON", "device"},
      {"con", "device"},
      {"Nul", "device"},
      {"PRN", "device"},
      {"aux", "device"},
      {"COM1", "device"},
      {"com9", "device"},
      {"COM0", "device"},
      {"LPT1", "device"},
      {"lpt9", "device"},
      {"COM\xC2\xB9", "device"},  // COM with a superscript one
      {"CONIN$", "device"},
      {"CON.xml", "device"},
      {"nul.tar.gz", "device"},
      {"AUX .txt", "device"},
      {"Game broken 20240102-030405", "damaged files"},
  };
  for (const TNameCase& c : cases) {
    const std::string problem = ProfileNameProblem(c.Name);
    if (!c.Refusal) {
      EXPECT_EQ(problem, "") << "[" << c.Name << "]";
    } else {
      // A part of the sentence is enough, so the wording around it may change without touching the
      // table.
      EXPECT_NE(problem.find(c.Refusal), std::string::npos) << "[" << c.Name << "]: " << problem;
    }
  }
}

TEST(ProfileNames, ComparesAsWindowsFileSystemsDo) {
  // Upper and lower case do not lie a fixed distance apart: É and é differ by 0x20, Ž and ž by 1,
  // and ÿ (U+00FF) has its capital at U+0178. Bytes alone cannot be folded.
  const std::pair<std::string, std::string> same[] = {
      {"Game", "game"},
      {"GAME", "gAmE"},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"},                          // Été, éTÉ
      {"\xC5\xBD\xC3\xBA\xC5\xBE", "\xC5\xBE\xC3\x9A\xC5\xBD"},            // Žúž, žÚŽ
      {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCF\x83\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91"},  // Σοφία, σΟΦΊΑ
      {"\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", "\xD0\xB8\xD0\x93\xD0\xA0\xD0\x90"},  // Игра, иГРА
      {"\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96"},                              // ёж, ЁЖ
      {"\xEF\xBD\x87\xEF\xBD\x81", "\xEF\xBC\xA7\xEF\xBC\xA1"},              // full-width ga, GA
      {"\xC3\xBF", "\xC5\xB8"},                                              // ÿ, Ÿ
  };
  for (const auto& [a, b] : same) EXPECT_TRUE(SameProfileName(a, b)) << a << " / " << b;
  // × (U+00D7) and ÷ (U+00F7) are 0x20 apart like É and é, so folding by that offset would wrongly
  // make them equal. Accents and character width are kept as differences too.
  const std::pair<std::string, std::string> different[] = {
      {"Game", "Games"},
      {"Game", "Game 2"},
      {"e", "\xC3\xA9"},        // e, é
      {"a", "\xEF\xBD\x81"},    // a, full-width a
      {"\xC3\x97", "\xC3\xB7"}, // ×, ÷ are no letters
  };
  for (const auto& [a, b] : different) EXPECT_FALSE(SameProfileName(a, b)) << a << " / " << b;
}

TEST(ProfileNames, MakesANameOfAnyFileName) {
  // Forbidden characters become one underscore each, and a byte that is not UTF-8 becomes U+FFFD.
  // For a device name the underscore goes before the first dot, since "con.backup_" would still be
  // refused. A name in the set-aside form loses its last digit, and where nothing is left the name
  // is "Imported".
  const std::pair<std::string, std::string> cases[] = {
      {"Mario Kart", "Mario Kart"},
      {"a:b*c?", "a_b_c_"},
      {"  spaced out.  ", "spaced out"},
      {"dots...", "dots"},
      {"CON", "CON_"},
      {"con.backup", "con_.backup"},
      {"COM\xC2\xB9", "COM\xC2\xB9_"},
      {"tab\there", "tab_here"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
      {"", "Imported"},
      {"...", "Imported"},
      {"Game broken 20240102-030405", "Game broken 20240102-03040_"},
      {std::string(70, 'y'), std::string(64, 'y')},
  };
  for (const auto& [text, name] : cases) {
    EXPECT_EQ(ProfileNameFrom(text), name) << "[" << text << "]";
    // Whatever the input, the result has to pass the check, or an import could produce a name that
    // no profile may have.
    EXPECT_EQ(ProfileNameProblem(ProfileNameFrom(text)), "") << "[" << text << "]";
  }
  // Room for a number after it; what the cut leaves at the end is trimmed too.
  EXPECT_EQ(ProfileNameFrom(std::string(60, 'z') + " abc", 3), std::string(60, 'z'));
  // The second argument reserves characters: 64 - 2 leaves 62, which is 61 w and one whole é,
  // though that is 63 bytes. In the line above, 64 - 3 leaves 60 z and a space, and the space is
  // trimmed.
  EXPECT_EQ(ProfileNameFrom(std::string(61, 'w') + "\xC3\xA9\xC3\xA9", 2), std::string(61, 'w') + "\xC3\xA9");
}

TEST(ProfileNames, KnowsTheNamesOfFilesSetAside) {
  EXPECT_TRUE(IsMovedAsideName("Game broken 20240102-030405"));
  EXPECT_TRUE(IsMovedAsideName("Current settings broken 19991231-235959"));
  // The form is strict: eight digits, a hyphen and six digits. A short time, an underscore or a
  // letter among the digits leaves an ordinary name, which a user may choose.
  EXPECT_FALSE(IsMovedAsideName("Game broken 20240102-0304"));
  EXPECT_FALSE(IsMovedAsideName("Game broken 20240102_030405"));
  EXPECT_FALSE(IsMovedAsideName("Game broken x0240102-030405"));
  EXPECT_FALSE(IsMovedAsideName("Game"));
}

}  // namespace
}  // namespace kestrova
