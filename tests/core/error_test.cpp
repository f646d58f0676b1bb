/*
 * Checks that Wrap puts context before the message while As still reaches the cause given to Of
 * and Is still matches the sentinel, and that OutsideText cuts text at its byte limit and reports
 * the full size and the rest in KiB.
 */
#include "core/error.hpp"

#include <gtest/gtest.h>

namespace velquarin::core {
namespace {

struct Cause {
  int code;
};

TEST(Error, WrapPutsContextInFrontAndKeepsCauseAndIdentity) {
  const Error sentinel = Error::Sentinel("wrong number of args");
  const Error typed = Error::Of(Cause{404}, "404: Not Found");

  // The later Wrap lands in front, so "apply" leads the message.
  const Error wrapped = typed.Wrap("error ensuring stream existence").Wrap("apply");
  EXPECT_EQ(wrapped.message(), "apply: error ensuring stream existence: 404: Not Found");
  ASSERT_NE(wrapped.As<Cause>(), nullptr);
  EXPECT_EQ(wrapped.As<Cause>()->code, 404);
  EXPECT_EQ(wrapped.As<int>(), nullptr);

  EXPECT_TRUE(sentinel.Wrap("x").Is(sentinel));
  EXPECT_TRUE(sentinel.Rephrase("other text").Is(sentinel));
  // Same text is not the same error.
  EXPECT_FALSE(Error("wrong number of args").Is(sentinel));
  EXPECT_FALSE(Error::Sentinel("wrong number of args").Is(sentinel));
}

TEST(OutsideText, KeepsTheStartOfALongTextAndCountsTheRest) {
  const std::string limit(kOutsideTextLimit, 'a');
  const std::string euro = "\xe2\x82\xac";  // three bytes
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // The limit is 65536 bytes, as "one byte over" gives 65537; a single byte left out still shows
  // as 1 KiB, 20971520 less 65536 kept is exactly 20416 KiB, and the euro sign would end past the
  // limit, so the text stops two bytes short.
  const Case cases[] = {
      {"short", "gone", "gone"},
      {"exactly the limit", limit, limit},
      {"one byte over", limit + "b", limit + "\u2026 (65537 bytes, 1 KiB left out)"},
      {"20 MiB", std::string(20 << 20, 'x'),
       std::string(kOutsideTextLimit, 'x') + "\u2026 (20971520 bytes, 20416 KiB left out)"},
      // A character across the limit is left out whole.
      {"character across the limit", limit.substr(2) + euro + "z",
       limit.substr(2) + "\u2026 (65538 bytes, 1 KiB left out)"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutsideText(c.text), c.want) << c.name;
}

}  // namespace
}  // namespace velquarin::core
