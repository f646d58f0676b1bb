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

}  // namespace
}  // namespace velquarin::core
