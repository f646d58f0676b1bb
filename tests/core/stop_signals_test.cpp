#include "core/stop_signals.hpp"

#include <pthread.h>
#include <signal.h>

#include <utility>

#include <gtest/gtest.h>

#include "support/stop_signals.hpp"

namespace velquarin::core {
namespace {

using testing::CountedStops;

TEST(StopSignalHold, EachStopSignalWaitsForTheEndOfTheHold) {
  for (const int signal : CountedStops::kSignals) {
    SCOPED_TRACE(signal);
    CountedStops stops;
    {
      const StopSignalHold hold;
      ::raise(signal);
      EXPECT_EQ(CountedStops::Delivered(), 0) << "delivered inside the hold";
      EXPECT_TRUE(CountedStops::Pending(signal));
    }
    EXPECT_EQ(CountedStops::Delivered(), 1) << "not delivered when the hold ended";
    EXPECT_FALSE(CountedStops::Blocked(signal));
  }
}

// The mask found is what comes back: a signal blocked before the hold stays
// blocked after it, signals other than the stop signals are never touched,
// and neither an inner hold nor a hold moved away lets a signal through.
TEST(StopSignalHold, PutsBackTheMaskItFound) {
  CountedStops stops;
  sigset_t before;
  sigemptyset(&before);
  sigaddset(&before, SIGTERM);
  sigaddset(&before, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &before, nullptr);
  {
    StopSignalHold outer;
    EXPECT_TRUE(CountedStops::Blocked(SIGINT));
    EXPECT_TRUE(CountedStops::Blocked(SIGHUP));
    {
      const StopSignalHold inner;
      ::raise(SIGINT);
    }
    EXPECT_TRUE(CountedStops::Blocked(SIGINT)) << "the inner hold let go of the outer one's signals";
    EXPECT_EQ(CountedStops::Delivered(), 0);
    StopSignalHold moved = std::move(outer);
    outer.Release();
    EXPECT_EQ(CountedStops::Delivered(), 0) << "a hold moved away released its signals";
    moved.Release();
    EXPECT_EQ(CountedStops::Delivered(), 1);
    moved.Release();
  }
  EXPECT_FALSE(CountedStops::Blocked(SIGINT));
  EXPECT_FALSE(CountedStops::Blocked(SIGHUP));
  EXPECT_TRUE(CountedStops::Blocked(SIGTERM));
  EXPECT_TRUE(CountedStops::Blocked(SIGUSR1));
  EXPECT_FALSE(CountedStops::Blocked(SIGUSR2));
}

}  // namespace
}  // namespace velquarin::core
