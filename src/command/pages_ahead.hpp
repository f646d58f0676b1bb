#pragma once
// Asks for the pages of a listing ahead of the one being written. The server
// takes most of a listing's time; a worker that asks for the next pages while
// the caller decodes and writes the current one keeps the server busy all the
// way through. The worker follows each page's hint of the next token, read
// from the page's text before it is decoded; the caller still decides from the
// decoded page which token comes next, and a wrong hint costs only the pages
// asked for on its account.
//
// The caller's thread asks for the first page itself, so a listing of one page
// starts no thread; after that only the worker asks. The two never ask at the
// same time, so the client they share needs no locking of its own.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

namespace velquarin::command {

// The pages held ready beyond the one the caller works on.
inline constexpr std::size_t kPagesAhead = 2;

// Fetched: what one request gives (a page or an error), movable.
template <class Fetched>
class PagesAhead {
 public:
  using Fetch = std::function<Fetched(const std::string& token)>;
  // The token that probably follows a fetched page; empty for none.
  using Hint = std::function<std::string(const Fetched&)>;

  PagesAhead(Fetch fetch, Hint hint) : fetch_(std::move(fetch)), hint_(std::move(hint)) {}

  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  // Waits for a request the worker has under way, which it cannot abandon.
  ~PagesAhead() {
    if (!worker_.joinable()) return;
    {
      // Under the lock, so that the worker cannot miss it between its check and its wait.
      std::lock_guard lock(mutex_);
      worker_.request_stop();
    }
    changed_.notify_all();
  }

  // What asking for `token` gave, from what was read ahead when it holds it.
  // What a request threw is thrown here.
  Fetched Take(const std::string& token) {
    if (!worker_.joinable()) return FetchHere(token);
    std::unique_lock lock(mutex_);
    while (true) {
      for (auto page = ready_.begin(); page != ready_.end(); ++page) {
        if (page->token != token) continue;
        Ready taken = std::move(*page);
        // Pages before it were asked for on a wrong hint.
        ready_.erase(ready_.begin(), page + 1);
        changed_.notify_all();
        lock.unlock();
        if (taken.thrown) std::rethrow_exception(taken.thrown);
        return std::move(*taken.fetched);
      }
      // What was read ahead followed a wrong hint: drop it, and what is
      // under way unless that is this very page.
      ready_.clear();
      if (fetching_ != token) {
        ++generation_;
        next_ = token;
        asked_.insert(token);
      }
      changed_.notify_all();
      changed_.wait(lock);
    }
  }

 private:
  struct Ready {
    std::string token;
    std::optional<Fetched> fetched;
    std::exception_ptr thrown;
  };

  // Until the worker runs, the caller asks for itself.
  Fetched FetchHere(const std::string& token) {
    asked_.insert(token);
    Fetched fetched = fetch_(token);
    std::string next = hint_(fetched);
    if (!next.empty() && asked_.insert(next).second) {
      next_ = std::move(next);
      worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
    }
    return fetched;
  }

  void Work(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return stop.stop_requested() || (next_ && ready_.size() < kPagesAhead); });
      if (stop.stop_requested()) return;
      std::string token = std::move(*next_);
      next_.reset();
      fetching_ = token;
      const unsigned generation = generation_;
      lock.unlock();
      Ready ready{.token = token, .fetched = std::nullopt, .thrown = nullptr};
      std::string next;
      try {
        ready.fetched.emplace(fetch_(token));
        next = hint_(*ready.fetched);
      } catch (...) {
        ready.thrown = std::current_exception();
      }
      lock.lock();
      fetching_.reset();
      if (generation == generation_) {
        ready_.push_back(std::move(ready));
        // A hint already asked for would lead the worker round in a loop.
        if (!next.empty() && asked_.insert(next).second) next_ = std::move(next);
      }
      changed_.notify_all();
    }
  }

  Fetch fetch_;
  Hint hint_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Ready> ready_;
  std::optional<std::string> next_;      // the token the worker asks for next
  std::optional<std::string> fetching_;  // the token it is asking for now
  std::unordered_set<std::string> asked_;
  unsigned generation_ = 0;  // counts the times the read-ahead was dropped
  std::jthread worker_;      // last, so it stops before the rest goes
};

}  // namespace velquarin::command
