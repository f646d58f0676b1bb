/*
 * Keeps a list of fault switches for each route, keyed by method and pattern. FailNext, DelayNext
 * and MalformNext each append one switch through Add. Take runs once per request, merges every
 * switch of the route and counts each one down. Sleep and Shutdown share mutex_ and wake_, so
 * pending delays end once the platform stops.
 */
#include "support/platform/faults.hpp"

#include <algorithm>

namespace velquarin::testing {

void FaultSwitches::FailNext(const std::string& method, const std::string& pattern, Reply reply, int times) {
  Add(method, pattern, Effect{std::move(reply), {}, false}, times);
}

void FaultSwitches::DelayNext(const std::string& method, const std::string& pattern, std::chrono::milliseconds delay,
                              int times) {
  Add(method, pattern, Effect{std::nullopt, delay, false}, times);
}

void FaultSwitches::MalformNext(const std::string& method, const std::string& pattern, int times) {
  Add(method, pattern, Effect{std::nullopt, {}, true}, times);
}

void FaultSwitches::Clear() {
  std::lock_guard lock(mutex_);
  switches_.clear();
}

void FaultSwitches::Add(const std::string& method, const std::string& pattern, Effect effect, int times) {
  // A count of zero adds nothing, so no empty switch lingers.
  if (times == 0) return;
  std::lock_guard lock(mutex_);
  switches_[{method, pattern}].push_back(Switch{std::move(effect), times});
}

FaultSwitches::Effect FaultSwitches::Take(const std::string& method, const std::string& pattern) {
  Effect applied;
  std::lock_guard lock(mutex_);
  const auto it = switches_.find({method, pattern});
  if (it == switches_.end()) return applied;
  auto& list = it->second;
  // Each switch of the route acts on this request; the earliest reply wins.
  for (auto& s : list) {
    // Switches apply in the order they were added. With FailNext(reply A) then FailNext(reply B),
    // the first request gets A and both counters drop.
    if (s.effect.reply && !applied.reply) applied.reply = s.effect.reply;
    applied.delay += s.effect.delay;
    applied.malformed = applied.malformed || s.effect.malformed;
    // A negative count such as kAlways is never decremented, so that switch is never erased.
    if (s.remaining > 0) --s.remaining;
  }
  std::erase_if(list, [](const Switch& s) { return s.remaining == 0; });
  if (list.empty()) switches_.erase(it);
  return applied;
}

void FaultSwitches::Sleep(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // If Shutdown already ran, the predicate is true at once and no wait happens.
  wake_.wait_for(lock, delay, [this] { return shutting_down_; });
}

void FaultSwitches::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    shutting_down_ = true;
  }
  wake_.notify_all();
}

std::string Malformed(const std::string& body) {
  // Half of an empty body is still empty, so a lone brace is returned instead.
  if (body.empty()) return "{";
  // A 10-byte body becomes its first 5 bytes.
  return body.substr(0, body.size() / 2);
}

}  // namespace velquarin::testing
