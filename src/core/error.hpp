#pragma once
// The one error value of the program: a message text, optionally a typed cause
// that callers can inspect, and the error it wraps.

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace velquarin::core {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // An error whose text is `message` and whose cause, a value of any copyable
  // type, can be found again with As<T>().
  template <class Cause>
  static Error Of(Cause cause, std::string message) {
    Error e(std::move(message));
    e.cause_ = std::make_shared<const std::any>(std::move(cause));
    return e;
  }

  // A named error value (ErrWrongNumberOfArgs, ...): Is() matches it by identity.
  static Error Sentinel(std::string message);

  // "context: message"; the wrapped error stays inspectable.
  [[nodiscard]] Error Wrap(std::string_view context) const;
  // A new text in place of this one, keeping this error inspectable below it.
  [[nodiscard]] Error Rephrase(std::string message) const;

  [[nodiscard]] const std::string& message() const noexcept { return message_; }

  // The first cause of type T along the chain, or nullptr.
  template <class T>
  [[nodiscard]] const T* As() const {
    for (const Error* e = this; e != nullptr; e = e->inner_.get()) {
      if (e->cause_) {
        if (const T* found = std::any_cast<T>(e->cause_.get())) return found;
      }
    }
    return nullptr;
  }

  // True when this error or one it wraps is the given sentinel.
  [[nodiscard]] bool Is(const Error& sentinel) const;

 private:
  std::string message_;
  std::shared_ptr<const std::any> cause_;
  std::shared_ptr<const Error> inner_;
  std::shared_ptr<const char> identity_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

inline std::unexpected<Error> Fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }
inline std::unexpected<Error> Fail(Error error) { return std::unexpected<Error>(std::move(error)); }

template <class... Args>
std::unexpected<Error> Failf(fmt::format_string<Args...> format, Args&&... args) {
  return Fail(fmt::format(format, std::forward<Args>(args)...));
}

inline Status Ok() { return {}; }

// The most of a text from outside the program (a server's message, a header
// value) that an error carries.
inline constexpr std::size_t kOutsideTextLimit = std::size_t{64} << 10;

// A text from outside the program as it goes into an error: beyond
// kOutsideTextLimit bytes only its start is kept, cut between characters,
// followed by how long it was and how much was left out, so that a hostile
// answer cannot fill the terminal.
std::string OutsideText(std::string_view text);

}  // namespace velquarin::core
