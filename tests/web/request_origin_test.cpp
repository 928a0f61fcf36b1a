#include "web/request_origin.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(RequestOriginTest, OwnPagesAndOldConsolesPassOtherSitesDoNot) {
  struct Case {
    const char* Host;    // nullptr: no header
    const char* Origin;  // nullptr: no header
    bool Allowed;
  };
  const Case cases[] = {
      {"192.168.1.20", nullptr, true},               // old console browser: no Origin
      {nullptr, nullptr, true},                      // HTTP/1.0 without Host
      {"192.168.1.20:8080", "http://192.168.1.20:8080", true},
      {"192.168.1.20", "http://192.168.1.20", true},  // port 80 either way
      {"192.168.1.20:80", "http://192.168.1.20", true},
      {"[fe80::1]:8080", "http://[FE80::1]:8080", true},
      {"LOCALHOST:8080", "http://localhost:8080", true},
      {"gamingpc:8080", "http://GamingPC:8080", true},  // this machine's own name
      {"gamingpc.:8080", "http://gamingpc:8080", true},
      {"127.0.0.1:8080", "http://evil.example", false},          // a page of another site
      {"127.0.0.1:8080", "http://127.0.0.1:9999", false},        // another port is another site
      {"127.0.0.1:8080", "https://127.0.0.1:8080", false},       // and another scheme's default port
      {"127.0.0.1:8080", "null", false},                          // sandboxed page
      {"127.0.0.1:8080", "", false},
      {"127.0.0.1:8080", "ftp://127.0.0.1:8080", false},
      {"attacker.example:8080", nullptr, false},                  // DNS rebinding
      {"attacker.example:8080", "http://attacker.example:8080", false},
      {"127.0.0.1.attacker.example", nullptr, false},
      {"127.0.0.1:", nullptr, false},
      {"127.0.0.1:99999", nullptr, false},
      {"::1", nullptr, false},                                    // IPv6 needs brackets
      {"", nullptr, false},
  };
  const std::vector<std::string> own = {"gamingpc"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Host ? c.Host : "(no Host)") + " / " + (c.Origin ? c.Origin : "(no Origin)"));
    TWebRequest request;
    if (c.Host) request.Headers.emplace_back("Host", c.Host);
    if (c.Origin) request.Headers.emplace_back("Origin", c.Origin);
    EXPECT_EQ(FromOwnPages(request, own), c.Allowed);
  }
}

TEST(RequestOriginTest, OwnHostNamesAreLowerCase) {
  for (const auto& name : OwnHostNames()) {
    EXPECT_FALSE(name.empty());
    for (char c : name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
  }
}

}  // namespace
}  // namespace kestrova
