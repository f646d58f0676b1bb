#pragma once
// Failure switches: a test makes the next requests of one route answer with a
// chosen reply, arrive late, or carry a broken body. A route is named by its
// method and its pattern, e.g. ("GET", "/v1alpha2/connections/{id}").

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_platform.hpp"

namespace velquarin::testing {

class FaultSwitches {
 public:
  // A count below zero means every request from now on.
  static constexpr int kAlways = -1;

  // The next `times` requests answer `reply` instead of the route.
  void FailNext(const std::string& method, const std::string& pattern, Reply reply, int times = 1);
  // The next `times` requests wait `delay` before they are answered.
  void DelayNext(const std::string& method, const std::string& pattern, std::chrono::milliseconds delay, int times = 1);
  // The next `times` requests get the route's status and Content-Type with
  // the body cut in half, so that it no longer parses.
  void MalformNext(const std::string& method, const std::string& pattern, int times = 1);
  void Clear();

  // What applies to one request; using it counts it down.
  struct Effect {
    std::optional<Reply> reply;
    std::chrono::milliseconds delay{0};
    bool malformed = false;
  };
  Effect Take(const std::string& method, const std::string& pattern);

  // Waits out a delay; ends early once Shutdown is called.
  void Sleep(std::chrono::milliseconds delay);
  void Shutdown();

 private:
  struct Switch {
    Effect effect;
    int remaining;
  };
  void Add(const std::string& method, const std::string& pattern, Effect effect, int times);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool shutting_down_ = false;
  std::map<std::pair<std::string, std::string>, std::vector<Switch>> switches_;
};

// A body that no JSON reader accepts: the first half of the given one.
std::string Malformed(const std::string& body);

}  // namespace velquarin::testing
