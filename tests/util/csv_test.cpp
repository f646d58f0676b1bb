#include "util/csv.hpp"

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

TEST(ReadCSVRecord, ReadsTheFirstRecord) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  };
  for (const Case& c : std::vector<Case>{
           {"a,b", {"a", "b"}},
           {"a, b", {"a", " b"}},  // white space is kept
           {"a,\"b,c\"", {"a", "b,c"}},
           {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
           {"a,", {"a", ""}},
           {",", {"", ""}},
           {"\"\"", {""}},
           {"a\nb,c", {"a"}},  // only the first record
           {"\n\na,b\n", {"a", "b"}},
           {"a,b\r\n", {"a", "b"}},
           {"\"multi\nline\",x", {"multi\nline", "x"}},
       }) {
    auto fields = ReadCSVRecord(c.text);
    ASSERT_TRUE(fields) << c.text << ": " << fields.error().message();
    EXPECT_EQ(*fields, c.fields) << c.text;
  }
}

TEST(ReadCSVRecord, MalformedRecordsFailWithReaderTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"", "EOF"},
           {"\n", "EOF"},
           {"a\"b", "parse error on line 1, column 2: bare \" in non-quoted-field"},
           {"x,a\"b", "parse error on line 1, column 4: bare \" in non-quoted-field"},
           {"\"ab\"c", "parse error on line 1, column 4: extraneous or missing \" in quoted-field"},
           {"\"abc", "parse error on line 1, column 5: extraneous or missing \" in quoted-field"},
           {"\"a\nb", "record on line 1; parse error on line 2, column 2: extraneous or missing \" in quoted-field"},
       }) {
    auto fields = ReadCSVRecord(c.text);
    ASSERT_FALSE(fields) << c.text;
    EXPECT_EQ(fields.error().message(), c.message) << c.text;
  }
}

TEST(WriteCSVRecord, QuotesOnlyWhereNeededAndReadsBack) {
  const std::vector<std::string> fields{"plain", "with,comma", "say \"hi\"", " lead", "", "line\nbreak"};
  const std::string written = WriteCSVRecord(fields);
  EXPECT_EQ(written, "plain,\"with,comma\",\"say \"\"hi\"\"\",\" lead\",,\"line\nbreak\"");
  EXPECT_EQ(*ReadCSVRecord(written), fields);
}

}  // namespace
}  // namespace velquarin::util
