#include "core/stop_signals.hpp"

#include <limits.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"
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

// A stop signal that a thread other than the holding one takes (its mask
// lets it through) reaches the handler, which defers it while any hold
// lasts; the end of the last hold raises it in the thread that held, once.
TEST(StopSignalHold, AStopAnotherThreadTakesWaitsForTheEndOfTheLastHold) {
  static std::atomic<int> deferred{0};
  static std::atomic<int> delivered{0};
  for (const int signal : CountedStops::kSignals) {
    SCOPED_TRACE(signal);
    CountedStops restore;  // the handlers and this thread's mask as they were
    deferred = 0;
    delivered = 0;
    struct ::sigaction action {};
    action.sa_handler = [](int taken) { (DeferStopSignal(taken) ? deferred : delivered).fetch_add(1); };
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    const auto raiseInAnotherThread = [signal] {
      std::thread([signal] {
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::raise(signal);
      }).join();
    };
    {
      StopSignalHold outer;
      {
        const StopSignalHold inner;
        raiseInAnotherThread();
        raiseInAnotherThread();
      }
      EXPECT_EQ(delivered, 0) << "delivered while the outer hold lasts";
    }
    EXPECT_EQ(deferred, 2);
    EXPECT_EQ(delivered, 1) << "the deferred signal was not raised once at the end of the last hold";
    raiseInAnotherThread();
    EXPECT_EQ(delivered, 2) << "deferred with no hold left";
    EXPECT_FALSE(DeferStopSignal(SIGUSR1));
  }
}

// What the stop handlers remove is what is registered now: a registration
// released, or gone with its owner, leaves its file alone; a moved one still
// counts.
TEST(RemovedOnStop, AStopRemovesTheFilesRegisteredNow) {
  testing::ScratchDir scratch;
  for (const char* name : {"ready", "moved", "released", "gone", "unregistered"}) testing::ScratchDir::Write(name, "x");
  auto ready = RemovedOnStop::Register("ready");
  auto moved = RemovedOnStop::Register("moved");
  auto released = RemovedOnStop::Register("released");
  ASSERT_TRUE(ready && moved && released);
  RemovedOnStop kept = std::move(*moved);
  released->Release();
  { auto gone = RemovedOnStop::Register("gone"); }

  RemoveFilesRegisteredForStop();
  EXPECT_EQ(testing::ScratchDir::Names("."), (std::vector<std::string>{"gone", "released", "unregistered"}));
}

// The handlers' room is fixed: a few files at once, each with a name a path
// can have. A slot freed is used again.
TEST(RemovedOnStop, RoomForAFewFilesAtOnce) {
  std::vector<RemovedOnStop> held;
  for (int i = 0; i < 4; ++i) {
    auto registered = RemovedOnStop::Register("file-" + std::to_string(i));
    ASSERT_TRUE(registered) << registered.error().message();
    held.push_back(std::move(*registered));
  }
  auto full = RemovedOnStop::Register("one-more");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message(), "one-more: too many files made ready at once");
  held.back().Release();
  EXPECT_TRUE(RemovedOnStop::Register("one-more"));

  auto tooLong = RemovedOnStop::Register(std::string(PATH_MAX, 'a'));
  ASSERT_FALSE(tooLong);
  EXPECT_TRUE(tooLong.error().message().ends_with(": file name too long")) << tooLong.error().message();
}

}  // namespace
}  // namespace velquarin::core
