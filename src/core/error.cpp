/*
 * Gives errors wrapping, rephrasing and identity matching. Wrap and Rephrase build a new error
 * that holds a copy of this one as `inner_`, so Is and As can walk the chain. Sentinels carry a
 * unique identity pointer.
 */
#include "core/error.hpp"

namespace velquarin::core {

Error Error::Sentinel(std::string message) {
  Error e(std::move(message));
  // A fresh allocation per sentinel, so two sentinels with equal text stay distinct, while copies
  // share the pointer and still match.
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
  // An error without identity never matches anything.
  if (!sentinel.identity_) return false;
  for (const Error* e = this; e != nullptr; e = e->inner_.get()) {
    if (e->identity_ == sentinel.identity_) return true;
  }
  return false;
}

std::string OutsideText(std::string_view text) {
  if (text.size() <= kOutsideTextLimit) return std::string(text);
  std::size_t kept = kOutsideTextLimit;
  // Back to the start of a UTF-8 sequence, so that no character is split.
  for (int i = 0; i < 3 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80; ++i) --kept;
  const std::size_t left_out = text.size() - kept;
  // Example: 70000 bytes with a clean cut keeps 65536 and leaves out 4464, reported as
  // (4464+1023)/1024 = 5 KiB.
  return fmt::format("{}\u2026 ({} bytes, {} KiB left out)", text.substr(0, kept), text.size(),
                     (left_out + 1023) / 1024);
}

}  // namespace velquarin::core
