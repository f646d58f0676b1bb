#include "command/delete.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/output.hpp"

namespace velquarin::command {
namespace {

// The confirmation comes only after the deletion went through, names the id
// as the command received it, and a confirmation that cannot be written is
// lost output rather than success.
TEST(DeleteAndConfirm, ConfirmsOnlyADeletionThatWentThrough) {
  struct Case {
    std::string name;
    core::Status removed;
    bool writable;
    std::string out;
    std::string error;  // "" for success, or for lost output
    bool lost = false;
  };
  const Case cases[] = {
      {"Deleted", core::Ok(), true, "Deleted stream orders 2\n", ""},
      {"RefusedWritesNothing", core::Fail("404: no such stream"), true, "", "404: no such stream"},
      {"UnwritableConfirmation", core::Ok(), false, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream buffer;
    std::ostream broken(nullptr);  // every write fails
    std::ostream& out = c.writable ? static_cast<std::ostream&>(buffer) : broken;
    int calls = 0;
    const auto done = DeleteAndConfirm(out, "stream", "orders 2", [&] {
      ++calls;
      return c.removed;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.str(), c.out);
    if (c.lost) {
      ASSERT_FALSE(done);
      EXPECT_NE(done.error().As<cli::OutputLost>(), nullptr) << done.error().message();
    } else if (c.error.empty()) {
      EXPECT_TRUE(done) << done.error().message();
    } else {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error().message(), c.error);
    }
  }
}

}  // namespace
}  // namespace velquarin::command
