// Text from the platform on its way to the terminal through JSON output and
// preview records: the controls a terminal acts on arrive as escapes that
// read back as the same text.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using namespace std::chrono_literals;

const std::string kDel = "\x7f";
const std::string kCsi = "\xc2\x9b";  // U+009B, which a terminal takes for ESC [

// Whether text holds DEL or a C1 control (U+0080 to U+009F) as it is.
bool HoldsRawControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) return true;
  }
  return false;
}

TEST(TerminalE2E, JsonOutputWritesDeleteAndC1AsEscapesThatReadBack) {
  Machine m;
  const std::string name = "x" + kCsi + "2J" + kDel;
  ASSERT_TRUE(Succeeded(m.Run({"secret", "create", "--name", name})));
  // What goes to the platform is not output: the name goes as it is.
  EXPECT_EQ(m.Requests().at(0).body, R"({"name":")" + name + R"(","description":""})");

  for (const std::vector<std::string>& args : {std::vector<std::string>{"secret", "list", "-o", "json"},
                                               std::vector<std::string>{"secret", "get", "sec-0001", "-o", "json"}}) {
    SCOPED_TRACE(args[1]);
    const Outcome json = m.Run(args);
    ASSERT_TRUE(Succeeded(json));
    EXPECT_FALSE(HoldsRawControls(json.out)) << json.out;
    EXPECT_NE(json.out.find(R"("name": "x\u009b2J\u007f",)"), std::string::npos) << json.out;
    EXPECT_EQ(JsonDocuments(json.out).at(0)["name"], name);
  }

  const Outcome yaml = m.Run({"secret", "list", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  EXPECT_FALSE(HoldsRawControls(yaml.out)) << yaml.out;
  EXPECT_NE(yaml.out.find("name: \"x\\x9B2J\\x7F\"\n"), std::string::npos) << yaml.out;
}

TEST(TerminalE2E, PreviewRecordsWriteDeleteAndC1AsEscapes) {
  PlatformOptions options;
  options.seed = 1;
  Machine m(options);
  // Escaped in the answer or sent as they are, the controls print as escapes.
  m.platform.Streams().SetPreviewRecords("stream-0001", R"([{"_timestamp":1,"key":"k)" + kDel +
                                                            R"(","value":{"v\u009b":"a\u007f",")" + kCsi + R"(":[")" +
                                                            kCsi + R"("]}}])");
  const Outcome stream = m.Run({"stream", "preview", "stream-0001"});
  ASSERT_TRUE(Succeeded(stream));
  EXPECT_EQ(stream.out, R"({"v\u009b":"a\u007f","\u009b":["\u009b"]})"
                        "\n");
  const Outcome verbose = m.Run({"stream", "preview", "stream-0001", "-v"});
  ASSERT_TRUE(Succeeded(verbose));
  EXPECT_EQ(verbose.out, R"({"_timestamp":1,"key":"k\u007f","value":{"v\u009b":"a\u007f","\u009b":["\u009b"]}})"
                         "\n");

  m.platform.Previews().Script(
      "SELECT 1", {.pages = {{R"([{"a\u007f":"\u0085","b":[")" + kCsi + "x" + kDel + R"("],"c":1}])", 0ms}}});
  const Outcome sql = m.Run({"pipeline", "preview", "SELECT 1", "-q"});
  ASSERT_TRUE(Succeeded(sql));
  EXPECT_EQ(sql.out, R"({"a\u007f":"\u0085","b":["\u009bx\u007f"],"c":1})"
                     "\n");
}

}  // namespace
}  // namespace velquarin::e2e
