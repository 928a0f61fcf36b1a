// POST /button: each url-encoded parameter becomes one input message.

#include <gtest/gtest.h>

#include "web/web_data_module.h"
#include "web_test_client.h"

namespace kestrova {
namespace {

using testing::TakeTexts;
using testing::TTestClient;

// The cases fix the order and the decoding: parameters of the body come before those of the query,
// '+' becomes a blank, and a '%' without two hex digits after it stays as it is.
TEST(ButtonHandlerTest, PushesEveryParameterDecoded) {
  struct Case {
    std::string Target;
    std::string Body;
    std::vector<std::string> Texts;
  };
  const Case cases[] = {
      {"/button", "{\"wiiUGamePad\":{\"hold\":32768}}", {"{\"wiiUGamePad\":{\"hold\":32768}}"}},
      {"/button/", "{\"a\":1}&{\"b\":2}", {"{\"a\":1}", "{\"b\":2}"}},
      {"/button", "a+b%20c", {"a b c"}},
      {"/button", "%7B%22x%22%3A%22%C3%A4%22%7D", {"{\"x\":\"\xC3\xA4\"}"}},
      {"/button", "100%+sure%zz", {"100% sure%zz"}},
      {"/button?q=1&r=2", "body", {"body", "q=1", "r=2"}},
      {"/button", "", {}},
  };
  TCircularBuffer queue(10);
  TWebDataModule module(&queue);
  // Port 0 lets the system pick a free port, which LocalPort() then reports to the client.
  module.HTTPServer.Start(0);
  TTestClient client(module.HTTPServer.LocalPort());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target + " " + c.Body);
    const auto answer = client.Request("POST", c.Target, "Content-Type: application/x-www-form-urlencoded\r\n", c.Body);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, "<HTML><BODY><B>200 OK</B></BODY></HTML>");
    // One queue serves all the cases, so a text left behind by one would turn up in the comparison
    // of the next.
    EXPECT_EQ(TakeTexts(queue, c.Texts.size(), c.Texts.empty() ? 50 : 3000), c.Texts);
  }
}

}  // namespace
}  // namespace kestrova
