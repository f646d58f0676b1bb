#include "core/error.hpp"

namespace velquarin::core {

Error Error::Sentinel(std::string message) {
  Error e(std::move(message));
  e.identity_ = std::make_shared<const char>('\0');
  return e;
}

Error Error::Wrap(std::string_view context) const {
  Error outer(fmt::format("{}: {}", context, message_));
  outer.inner_ = std::make_shared<const Error>(*this);
  return outer;
}

Error Error::Rephrase(std::string message) const {
  Error outer(std::move(message));
  outer.inner_ = std::make_shared<const Error>(*this);
  return outer;
}

bool Error::Is(const Error& sentinel) const {
  if (!sentinel.identity_) return false;
  for (const Error* e = this; e != nullptr; e = e->inner_.get()) {
    if (e->identity_ == sentinel.identity_) return true;
  }
  return false;
}

}  // namespace velquarin::core
