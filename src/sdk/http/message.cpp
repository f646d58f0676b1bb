#include "sdk/http/message.hpp"

#include <strings.h>
#include <algorithm>

#include "core/gotext.hpp"

namespace velquarin::http {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Bytes that end a header line or the request's text. Headers are checked a
// byte at a time: every request checks them twice, and a bearer token runs to
// kilobytes, where find_first_of would search a set once for each byte.
bool EndsLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

bool IsBadNameByte(char c) { return c == ' ' || c == '\t' || c == ':' || EndsLine(c); }

}  // namespace

core::Status CheckHeaders(const Header& header) {
  for (const auto& [name, value] : header.Fields()) {
    if (name.empty() || std::ranges::any_of(name, IsBadNameByte)) {
      return core::Failf("net/http: invalid header field name {}", core::Quote(name));
    }
    if (std::ranges::any_of(value, EndsLine)) {
      return core::Failf("net/http: invalid header field value for {}", core::Quote(name));
    }
  }
  return core::Ok();
}

std::string Header::Get(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (SameName(n, name)) return v;
  }
  return {};
}

std::vector<std::string> Header::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : fields_) {
    if (SameName(n, name)) out.push_back(v);
  }
  return out;
}

bool Header::Has(std::string_view name) const {
  return std::ranges::any_of(fields_, [&](const Field& f) { return SameName(f.first, name); });
}

void Header::Set(std::string_view name, std::string value) {
  Del(name);
  Add(name, std::move(value));
}

void Header::Add(std::string_view name, std::string value) {
  fields_.emplace_back(std::string(name), std::move(value));
}

void Header::Del(std::string_view name) {
  std::erase_if(fields_, [&](const Field& f) { return SameName(f.first, name); });
}

}  // namespace velquarin::http
