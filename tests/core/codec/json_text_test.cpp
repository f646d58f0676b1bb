/*
 * Tests the JSON text helpers against literal expectations and against each other. CheckJsonSyntax
 * and ParseJson must produce identical error texts, and the syntax check must agree with
 * Json::accept on thousands of randomly mutated documents. Further tests pin string writing,
 * escape detection, string-end search, compaction, indenting and the readable form. Several inputs
 * are built around word boundaries or inside longer buffers, so a word-wise scan that skipped a
 * byte or read past its text would change a result.
 */
#include "core/codec/json_text.hpp"

#include <random>

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"
#include "core/codec/plain_run.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

// Each case pairs a text with the exact message both readers must give, so the two readers cannot
// drift apart in wording. Blanks alone count as end of input, not as an invalid character.
TEST(JsonTextTest, SyntaxErrorsReadLikeThePlatformsDecoder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "unexpected end of JSON input"},
      {"  \n", "unexpected end of JSON input"},
      {"[1,2", "unexpected end of JSON input"},
      {R"({"a":)", "unexpected end of JSON input"},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"<html>", "invalid character '<' looking for beginning of value"},
      {"'a'", R"(invalid character '\'' looking for beginning of value)"},
      {"{x", "invalid character 'x' looking for beginning of object key string"},
      {R"({"a",)", "invalid character ',' after object key"},
      {R"({"a":1 "b":2})", R"(invalid character '"' after object key:value pair)"},
      {"[1 2]", "invalid character '2' after array element"},
      {R"({"a":1}})", "invalid character '}' after top-level value"},
      {"01", "invalid character '1' after top-level value"},
      {"\"a\nb\"", R"(invalid character '\n' in string literal)"},
      {R"("\x")", "invalid character 'x' in string escape code"},
      {R"("\u12g4")", R"(invalid character 'g' in \u hexadecimal character escape)"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"1.", "invalid character ' ' after decimal point in numeric literal"},
      {"1ex", "invalid character 'x' in exponent of numeric literal"},
      {"tx", "invalid character 'x' in literal true (expecting 'r')"},
      {"fals", "invalid character ' ' in literal false (expecting 'e')"},
      {"nul", "invalid character ' ' in literal null (expecting 'l')"},
  };
  for (const auto& [text, want] : cases) {
    const auto error = CheckJsonSyntax(text);
    ASSERT_TRUE(error.has_value()) << text;
    EXPECT_EQ(*error, want) << text;
    // ParseJson must fail on the same texts, with the same message as the checker.
    const auto parsed = ParseJson(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().message(), want);
  }
  for (const std::string_view valid : {"1", "-0", " {\"a\": [1, -2.5e+3, true, false, null, \"x\\u00e9\"]} ", "{}"}) {
    EXPECT_FALSE(CheckJsonSyntax(valid).has_value()) << valid;
  }
}

// The syntax check takes a quick path over valid texts; mutated documents
// must still be told apart exactly as a strict parser tells them.
TEST(JsonTextTest, SyntaxCheckAgreesWithAStrictParserOnMutatedDocuments) {
  // Three seeds: nested containers with every scalar kind, an array using each simple escape and
  // number form, and a bare string padded with blanks.
  const std::string seeds[] = {
      R"({"a":[1,-2.5e+3,true,false,null,"x\u00e9\n"],"b":{"c":{}},"d":[]})",
      R"([0, -0.0, 1E5, "\"\\\/\b\f\n\r\t", {"k": [[], {}]}])",
      R"(  "text"  )",
  };
  // No 'd' or 'D': a strict parser also refuses unpaired surrogate escapes.
  constexpr std::string_view kAlphabet = "{}[]\",:0123456789-+.eEtrufalsnu\\/ \n\tbx\x01";
  // A fixed seed makes the mutations, and so any failure, repeat on every run.
  std::mt19937 random(20240301);
  int checked = 0;
  for (const std::string& seed : seeds) {
    for (int round = 0; round < 4000; ++round) {
      std::string text = seed;
      // One to three edits per round. The !text.empty() guard stops the loop once erasing has
      // emptied the text, where random() % text.size() would divide by zero.
      for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !text.empty(); --edits) {
        const std::size_t at = random() % text.size();
        const char c = kAlphabet[random() % kAlphabet.size()];
        // Replace, insert or delete one byte, each chosen about a third of the time.
        switch (random() % 3) {
          case 0:
            text[at] = c;
            break;
          case 1:
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
            break;
          default:
            text.erase(at, 1);
        }
      }
      // Only acceptance is compared, since the strict parser gives no message: the check must
      // report an error exactly when Json::accept refuses the text.
      EXPECT_EQ(!CheckJsonSyntax(text).has_value(), Json::accept(text)) << text;
      ++checked;
    }
  }
  // Three seeds times 4000 rounds; the count shows no round was skipped.
  EXPECT_EQ(checked, 12000);
}

TEST(JsonTextTest, StringsEscapeControlsSeparatorsAndOptionallyHtml) {
  std::string html, plain;
  const std::string input = "a<b>&c\"\\\n\t\x01\x7f\u00e9\u2028\u2029";
  AppendJsonString(html, input, true);
  AppendJsonString(plain, input, false);
  EXPECT_EQ(html, R"("a\u003cb\u003e\u0026c\"\\\n\t\u0001)"
                  "\x7f\u00e9"
                  R"(\u2028\u2029")");
  EXPECT_EQ(plain, R"("a<b>&c\"\\\n\t\u0001)"
                   "\x7f\u00e9"
                   R"(\u2028\u2029")");
}

// Output a terminal shows writes DEL and U+0080 to U+009F as escapes, whether
// the text is a string of a record or inside JSON a value wrote itself; the
// escapes read back as the same text. Without the option (requests) they go
// out as they are.
TEST(JsonTextTest, DeleteAndC1ControlsAreEscapedOnRequest) {
  const std::string run(20, 'x');  // long enough for the word-wise scan
  struct Case {
    const char* name;
    std::string text;
    std::string escaped;  // the JSON string with the option
    std::string kept;     // and without it
  };
  const Case cases[] = {
      {"Delete", "a\x7f", R"("a\u007f")", "\"a\x7f\""},
      {"DeleteInALongRun", run + "\x7f" + run, "\"" + run + "\\u007f" + run + "\"", "\"" + run + "\x7f" + run + "\""},
      {"ControlSequenceIntroducer",
       "\xc2\x9b"
       "31m",
       R"("\u009b31m")",
       "\"\xc2\x9b"
       "31m\""},
      {"FirstAndLastC1", "\xc2\x80\xc2\x9f", R"("\u0080\u009f")", "\"\xc2\x80\xc2\x9f\""},
      {"NextLine",
       "a\xc2\x85"
       "b",
       R"("a\u0085b")",
       "\"a\xc2\x85"
       "b\""},
      {"C1AfterQuoteAndLetter", "\"\xc3\xa9\xc2\x9b", "\"\\\"\xc3\xa9\\u009b\"", "\"\\\"\xc3\xa9\xc2\x9b\""},
      {"NoBreakSpaceIsNoControl", "\xc2\xa0", "\"\xc2\xa0\"", "\"\xc2\xa0\""},
      {"LoneC1ByteIsReplaced", "\x9b", R"("\ufffd")", R"("\ufffd")"},
      {"OtherControlsAsBefore", "\x1b\t\xe2\x80\xa8", R"("\u001b\t\u2028")", R"("\u001b\t\u2028")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The HTML flag must not change the outcome, as no case contains <, > or &.
    for (const bool html : {false, true}) {
      std::string escaped, kept;
      AppendJsonString(escaped, c.text, html, true);
      AppendJsonString(kept, c.text, html);
      EXPECT_EQ(escaped, c.escaped) << "html " << html;
      EXPECT_EQ(kept, c.kept) << "html " << html;
    }
    // JSON text that a value wrote itself, compacted.
    std::string compact, compact_kept;
    // The kept form inside a spaced array stands for JSON a value wrote itself. Compacting it with
    // the option on must escape the same characters AppendJsonString does, and without it must
    // keep them raw.
    ASSERT_TRUE(AppendCompactJson(compact, "[ " + c.kept + " ]", false, true));
    ASSERT_TRUE(AppendCompactJson(compact_kept, "[ " + c.kept + " ]", false));
    EXPECT_EQ(compact, "[" + c.escaped + "]");
    EXPECT_EQ(compact_kept, "[" + c.kept + "]");
    // The escaped string must decode to the input after core::ToValidUtf8 repair, so the escapes
    // read back as the same text.
    const auto back = DecodeJson<std::string>(c.escaped);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, core::ToValidUtf8(c.text));
  }
}

// Texts read as whole words: lengths around each word size, with one byte
// that must be escaped (or, for HTML, may be) at each position in turn.
TEST(JsonTextTest, NeedsEscapesFindsASpecialByteAtEveryPosition) {
  // Byte-by-byte reference: anything below 0x20, DEL and everything above it, quote, backslash,
  // and with html also <, > and &. Bytes from 0x80 up count as special, so non-ASCII text is
  // reported as needing escapes.
  const auto reference = [](std::string_view s, bool html) {
    for (const char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\' || (html && (c == '<' || c == '>' || c == '&'))) return true;
    }
    return false;
  };
  // Only each entry's first byte is used. The NUL entry is built with an explicit length because a
  // literal "\0" would give an empty string. \xe2 is a lone UTF-8 lead byte.
  const std::string specials[] = {"\"", "\\", std::string(1, '\0'), "\x1f", "\x7f", "\x80", "\xff", "\xe2", "<",
                                  ">",  "&"};
  for (const bool html : {false, true}) {
    for (std::size_t n = 0; n <= 33; ++n) {
      const std::string plain(n, 'x');
      EXPECT_FALSE(NeedsEscapes(plain, html)) << n;
      // '~' is the last byte below DEL, the upper edge of the plain range.
      EXPECT_FALSE(NeedsEscapes(std::string(n, '~'), html)) << n;
      for (std::size_t at = 0; at < n; ++at) {
        for (const std::string& special : specials) {
          std::string text = plain;
          text[at] = special[0];
          // Inside a longer buffer, so that reading past the text would show.
          const std::string buffer = text + "\"";
          // The view ends just before the appended quote, so a scan reading one byte past n would
          // find a special and disagree with the reference.
          const std::string_view view(buffer.data(), n);
          EXPECT_EQ(NeedsEscapes(view, html), reference(view, html))
              << "length " << n << ", byte " << int(static_cast<unsigned char>(special[0])) << " at " << at;
        }
      }
    }
  }
}

// Where a string ends, escapes stepped over, within one word and across words.
TEST(JsonTextTest, StringEndIsTheClosingQuoteElseTheTextsEnd) {
  // Backing store for the case whose view stops one byte short of a real closing quote.
  const std::string buffer = R"("abc")";
  struct Case {
    const char* name;
    std::string_view json;
    std::size_t open;
    std::size_t want;
  };
  // want is the index of the closing quote, counted from the start of json. When no quote closes
  // the string, including after a trailing lone backslash, want is the text's size. Example: in
  // {"k":"v"} the string opens at 5 and closes at 7. A raw newline does not end the string.
  const Case cases[] = {
      {"empty", R"("")", 0, 1},
      {"plain", R"("abc")", 0, 4},
      {"opened inside the text", R"({"k":"v"})", 5, 7},
      {"escaped quote", R"("a\"b")", 0, 5},
      {"escaped backslash before the quote", R"("a\\")", 0, 4},
      {"escapes only", R"("\\\"\\")", 0, 7},
      {"raw control character", "\"a\nb\"", 0, 4},
      {"long", R"("0123456789abcdef0123")", 0, 21},
      {"escaped quote across words", R"("0123456\"89abcdef\\\"x")", 0, 23},
      {"unterminated", R"("abc)", 0, 4},
      {"unterminated after an escaped quote", R"("a\")", 0, 4},
      {"unterminated after a backslash", R"("abc\)", 0, 5},
      {"unterminated, a quote beyond the text", std::string_view(buffer).substr(0, 4), 0, 4},
      {"unterminated long", R"("0123456789abcdef01)", 0, 19},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonStringEnd(c.json, c.open), c.want) << c.name;
}

TEST(JsonTextTest, InvalidUtf8IsWrittenAndReadAsReplacementCharacter) {
  std::string out;
  AppendJsonString(out,
                   "a\xff"
                   "b\xe2\x82",
                   true);
  EXPECT_EQ(out, R"("a\ufffdb\ufffd\ufffd")");

  // Reading repairs the same way: \xc3 followed by '(' gives one replacement and keeps '('. Lone
  // high and lone low surrogate escapes each give U+FFFD, and a proper surrogate pair gives one
  // four-byte character.
  const auto raw = ParseJson("[\"x\xc3\x28y\", \"\\ud800\", \"\\udc00z\", \"\\ud83d\\ude00\"]");
  ASSERT_TRUE(raw.has_value()) << raw.error().message();
  EXPECT_EQ((*raw)[0], "x\ufffd(y");
  EXPECT_EQ((*raw)[1], "\ufffd");
  EXPECT_EQ((*raw)[2], "\ufffdz");
  EXPECT_EQ((*raw)[3], "\U0001F600");
}

TEST(JsonTextTest, IntegersStayExact) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. Together with the uint64 maximum and
  // the int64 minimum, it shows integers survive parsing and re-encoding byte for byte.
  const std::string text = R"({"big":9007199254740993,"f":1.5,"max":18446744073709551615,"neg":-9223372036854775808})";
  const auto value = ParseJson(text);
  ASSERT_TRUE(value.has_value());
  const auto again = EncodeJson(*value);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, text);
}

TEST(JsonTextTest, NumbersBeyondDoubleAreTypeErrors) {
  // -1e400 is beyond the double range, so the whole parse fails with a type error even though the
  // syntax is valid.
  const auto parsed = ParseJson("[1, -1e400]");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error().message(), "json: cannot unmarshal number -1e400 into Go value of type float64");
}

// The text the readers take in place of a parsed value: what the parsed
// value makes of a repeated key (its last value, in its first place), with
// the numbers as written.
TEST(JsonTextTest, ReadableTextHoldsEachKeyOnceAndNumbersAsWritten) {
  // A 401-digit integer, far beyond any built-in numeric type, must still be carried through as
  // written.
  const std::string wide = "1" + std::string(400, '0');
  // Example: {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}; a keeps its first position but takes 3.
  // Values that are later replaced, even nested objects with their own repeats, drop out entirely.
  // A text with no repeated key is returned unchanged apart from string repair.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"d":1,"d":2,"d":{"x":-0}})", R"({"d":{"x":-0}})"},
      {R"({"a":{"x":1,"x":[2]},"b":[{"k":1,"k":2},{"k":3}],"a":{"y":1e400}})",
       R"({"a":{"y":1e400},"b":[{"k":2},{"k":3}]})"},
      // Keys are compared as read.
      {R"({"a":1,"\u0061":2,"A":3})", R"({"a":2,"A":3})"},
      {R"({"n":123456789012345678901234567890,"n":-9223372036854775809,"m":1.50E+2,"w":)" + wide + "}",
       R"({"n":-9223372036854775809,"m":1.50E+2,"w":)" + wide + "}"},
      {"{\"s\":\"\xff\",\"s\":\"\\ud800\"}", R"({"s":"\ufffd"})"},
      // Without a repeated key the text stays as it is, strings repaired.
      {" { \"a\" : [ 1e400 , 1.50 ] , \"b\" : { } } ", " { \"a\" : [ 1e400 , 1.50 ] , \"b\" : { } } "},
      {"[\"x\xff\"]", "[\"x\xef\xbf\xbd\"]"},
      {"-1e400", "-1e400"},
  };
  for (const auto& [text, want] : cases) {
    const auto readable = ReadableJson(text);
    ASSERT_TRUE(readable.has_value()) << text << ": " << readable.error().message();
    EXPECT_EQ(*readable, want) << text;
  }
  // What the parsed value refuses, but for numbers.
  const std::pair<std::string, std::string> refused[] = {
      {R"({"a":1,"a":})", "invalid character '}' looking for beginning of value"},
      {std::string(1001, '[') + std::string(1001, ']'), "exceeded max depth"},
  };
  // A syntax error after a repeated key, and nesting deeper than 1000 levels, are refused with the
  // same messages ParseJson gives.
  for (const auto& [text, want] : refused) {
    const auto readable = ReadableJson(text);
    ASSERT_FALSE(readable.has_value()) << text;
    EXPECT_EQ(readable.error().message(), want);
    EXPECT_EQ(ParseJson(text).error().message(), want);
  }
}

// Compaction removes blanks outside strings and keeps them inside. It escapes <, & and > only when
// the third argument is true, and here also escapes U+2028. Broken input yields the syntax
// checker's message.
TEST(JsonTextTest, CompactDropsBlanksAndEscapesHtmlOnRequest) {
  std::string kept, escaped;
  ASSERT_TRUE(AppendCompactJson(kept, " { \"a\" : [ 1 , \"x <y>\" ] }\n", false));
  ASSERT_TRUE(AppendCompactJson(escaped, "{\"a\": \"<&>\u2028\"}", true));
  EXPECT_EQ(kept, R"({"a":[1,"x <y>"]})");
  EXPECT_EQ(escaped, R"({"a":"\u003c\u0026\u003e\u2028"})");
  std::string broken;
  const auto status = AppendCompactJson(broken, "{\"a\" 1}", false);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "invalid character '1' after object key");
}

// Returns compact JSON re-laid with four spaces per level, starting as if nested depth levels
// deep.
std::string Indented(std::string_view compact, int depth = 0) {
  std::string out;
  AppendIndentedJson(out, compact, 4, depth);
  return out;
}

// Empty containers stay on one line. Brackets, commas and colons inside strings must not be taken
// as structure.
TEST(JsonTextTest, IndentKeepsEmptyContainersAndStrings) {
  EXPECT_EQ(Indented(R"({"a":[1,{}],"b":{"c":"x,{y}:"},"d":[]})"),
            "{\n"
            "    \"a\": [\n"
            "        1,\n"
            "        {}\n"
            "    ],\n"
            "    \"b\": {\n"
            "        \"c\": \"x,{y}:\"\n"
            "    },\n"
            "    \"d\": []\n"
            "}");
  // A lone string gets no line breaks, and its escaped quote must not end the string early.
  EXPECT_EQ(Indented(R"("a\"[")"), R"("a\"[")");
  // Nested in a document, inner lines carry the enclosing depth.
  EXPECT_EQ(Indented(R"({"k":[]})", 1), "{\n        \"k\": []\n    }");
}

}  // namespace
}  // namespace velquarin::codec
