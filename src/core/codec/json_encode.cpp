#include "core/codec/json_encode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "core/numbers.hpp"

namespace velquarin::codec::detail {

namespace {

// JSON text that compacting leaves as it is: no blank at all (the usual
// self-written value has none), nothing this output escapes, and valid.
bool IsCompactAsItIs(std::string_view json, bool escape_html, bool escape_controls) {
  for (const char c : json) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
    if (escape_html && (c == '<' || c == '>' || c == '&' || static_cast<unsigned char>(c) == 0xE2)) return false;
    // DEL, and the lead byte of U+0080 to U+009F.
    if (escape_controls && (c == '\x7f' || static_cast<unsigned char>(c) == 0xC2)) return false;
  }
  return !CheckJsonSyntax(json).has_value();
}

}  // namespace

const char JsonOut::kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

JsonOut::JsonOut(std::string& text, bool escape_html, bool escape_controls, int indent)
    : escape_html(escape_html),
      escape_controls(escape_controls),
      text_(text),
      indent_(indent > 0 ? static_cast<std::size_t>(indent) : 0),
      line_(indent > 0 ? 1 : 0),
      colon_(indent > 0 ? 3 : 2) {
  Stretch(text.size());
}

void JsonOut::Stretch(std::size_t written) {
  // Bytes past `written` are written before they are kept.
  text_.resize_and_overwrite(text_.capacity(), [](char*, std::size_t n) { return n; });
  at_ = text_.data() + written;
  end_ = text_.data() + text_.size();
}

void JsonOut::Grow(std::size_t n) {
  const std::size_t written = Written();
  text_.resize(written);
  text_.reserve(std::max(written + n, 2 * text_.capacity()));
  Stretch(written);
}

void JsonOut::EscapedKey(bool first, std::string_view key) {
  Item(first);
  String(key);
  Raw(indent_ > 0 ? ": " : ":");
}

void JsonOut::EscapedString(std::string_view s) {
  WithText([&](std::string& text) { AppendJsonString(text, s, escape_html, escape_controls); });
}

core::Status JsonOut::Foreign(std::string_view json) {
  // The usual self-written value, a string that needs no escapes, is valid
  // and compact as it is.
  if (json.size() >= 2 && json.front() == '"' && json.back() == '"' &&
      !NeedsEscapes(json.substr(1, json.size() - 2), escape_html)) {
    Raw(json);
    return core::Ok();
  }
  const int depth = depth_;
  const auto indent = static_cast<int>(indent_);
  core::Status status;
  WithText([&](std::string& text) {
    if (IsCompactAsItIs(json, escape_html, escape_controls)) {
      if (indent > 0) {
        AppendIndentedJson(text, json, indent, depth);
      } else {
        text.append(json);
      }
      return;
    }
    if (indent <= 0) {
      status = AppendCompactJson(text, json, escape_html, escape_controls);
      return;
    }
    std::string compact;
    status = AppendCompactJson(compact, json, escape_html, escape_controls);
    if (status) AppendIndentedJson(text, compact, indent, depth);
  });
  return status;
}

core::Status JsonOut::Float(double x) {
  if (!std::isfinite(x)) return core::Fail(messages::JsonUnsupportedValue(x));
  // A whole number below 2^53 (not -0) reads back only from its own digits,
  // so its shortest text is the integer's.
  if (std::fabs(x) < 0x1p53) {
    const auto whole = static_cast<std::int64_t>(x);
    if (static_cast<double>(whole) == x && !(whole == 0 && std::signbit(x))) {
      Integer(whole);
      return core::Ok();
    }
  }
  Raw(core::FormatFloatJSON(x));
  return core::Ok();
}

core::Status JsonOut::Time(const core::Time& t) {
  // Written in place; the text never needs escapes.
  char* p = Room(core::Time::kMaxRFC3339Size + 2);
  *p = '"';
  char* end = t.PutRFC3339Nano(p + 1);
  // Four-digit years only: "YYYY-" starts every time the format can read back.
  const std::string_view formatted(p + 1, static_cast<std::size_t>(end - p - 1));
  if (formatted.size() < 5 || formatted[0] == '-' || formatted[4] != '-') {
    return core::Fail(std::string(messages::kTimeYearOutOfRange));
  }
  *end = '"';
  at_ = end + 1;
  return core::Ok();
}

core::Status JsonOut::Generic(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      Raw("null");
      return core::Ok();
    case Json::value_t::boolean:
      Raw(value.get<bool>() ? "true" : "false");
      return core::Ok();
    case Json::value_t::number_integer:
      Integer(value.get<std::int64_t>());
      return core::Ok();
    case Json::value_t::number_unsigned:
      Integer(value.get<std::uint64_t>());
      return core::Ok();
    case Json::value_t::number_float:
      return Float(value.get<double>());
    case Json::value_t::string:
      String(value.get_ref<const std::string&>());
      return core::Ok();
    case Json::value_t::array: {
      Open('[');
      for (std::size_t i = 0; i < value.size(); ++i) {
        Item(i == 0);
        if (auto status = Generic(value[i]); !status) return status;
      }
      Close(']', value.empty());
      return core::Ok();
    }
    case Json::value_t::object: {
      // Generic objects are written with their keys in ascending byte order.
      std::vector<const Json::object_t::value_type*> members;
      for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
      std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
      Open('{');
      for (std::size_t i = 0; i < members.size(); ++i) {
        Key(i == 0, members[i]->first);
        if (auto status = Generic(members[i]->second); !status) return status;
      }
      Close('}', members.empty());
      return core::Ok();
    }
    case Json::value_t::binary:
      break;
  }
  return core::Fail(messages::JsonUnsupportedType("[]uint8"));
}

}  // namespace velquarin::codec::detail
