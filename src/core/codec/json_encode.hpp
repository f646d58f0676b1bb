#pragma once
// The JSON encoder of the codec: walks a record's declared fields, the
// standard kinds of values and the types' own hooks. Use the entry points of
// core/codec/codec.hpp.

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/codec/json_text.hpp"
#include "core/codec/messages.hpp"
#include "core/codec/plain_run.hpp"
#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec::detail {

// Output of one encoding run, appended to a caller's text. While the run
// lasts the text stands at its full capacity and is written through a cursor,
// so that each piece costs one check for room; the end of the run cuts the
// text to what was written. Indented output is written indented at once, the
// way AppendIndentedJson would lay out the compact form.
class JsonOut {
 public:
  // `indent`: blanks per level; 0 writes compact JSON.
  JsonOut(std::string& text, bool escape_html, bool escape_controls, int indent);
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;
  ~JsonOut() { text_.resize(Written()); }

  bool escape_html;
  const bool escape_controls;

  // Text that is JSON as it is: literals and numbers.
  void Raw(std::string_view s) {
    char* p = Room(s.size());
    CopyShort(p, s.data(), s.size());
    at_ = p + s.size();
  }
  template <class Int>
  void Integer(Int v) {
    char* p = Room(kMaxIntegerSize);
    at_ = std::to_chars(p, p + kMaxIntegerSize, v).ptr;
  }
  void String(std::string_view s) {
    if (NeedsEscapes(s, escape_html)) return EscapedString(s);
    if (!Fits(s.size() + 2)) return GrowAndWrite<&JsonOut::String>(s.size() + 2, s);
    char* p = at_;
    *p++ = '"';
    CopyShort(p, s.data(), s.size());
    p[s.size()] = '"';
    at_ = p + s.size() + 1;
  }
  // A container: Open, then Item before each element or Key before each
  // member (`first` for the first one), then Close (`empty` when there was none).
  void Open(char bracket) {
    *Room(1) = bracket;
    ++at_;
    ++depth_;
    line_ += indent_;
  }
  void Item(bool first) {
    char* p = Room(1 + line_);
    *p = ',';
    at_ = Newline(p + !first);
  }
  void Key(bool first, std::string_view key) {
    if (NeedsEscapes(key, escape_html)) {
      EscapedKey(first, key);
    } else {
      PlainKey(first, key);
    }
  }
  // A key known to need no escapes, in one step: [","] [newline and indentation] "key": [" "]
  void PlainKey(bool first, std::string_view key) {
    const std::size_t n = 1 + line_ + 1 + key.size() + 4;
    if (!Fits(n)) return GrowAndWrite<&JsonOut::PlainKey>(n, first, key);
    char* p = at_;
    *p = ',';
    p = Newline(p + !first);
    *p++ = '"';
    CopyShort(p, key.data(), key.size());
    p += key.size();
    std::memcpy(p, "\": ", 4);  // one store; the blank and the '\0' are kept as needed
    at_ = p + colon_;
  }
  // The same for a key of a record's field, whose bytes are known: `quoted`: the key with its quotes, the colon
  // and a blank, `size` bytes (a constant where the key is one).
  [[gnu::always_inline]] void QuotedKey(bool first, const char* quoted, std::size_t size) {
    const std::size_t n = 1 + line_ + size;
    if (!Fits(n)) return GrowAndWrite<&JsonOut::QuotedKey>(n, first, quoted, size);
    char* p = at_;
    *p = ',';
    p = Newline(p + !first);
    std::memcpy(p, quoted, size);
    at_ = p + size - (colon_ == 2);  // compact JSON keeps no blank
  }
  void Close(char bracket, bool empty) {
    if (!Fits(line_ + 1)) return GrowAndWrite<&JsonOut::Close>(line_ + 1, bracket, empty);
    --depth_;
    line_ -= indent_;
    char* p = at_;
    if (!empty) p = Newline(p);
    *p = bracket;
    at_ = p + 1;
  }
  // JSON text that a type wrote for itself: compacted, and laid out like the rest.
  core::Status Foreign(std::string_view json);
  core::Status Float(double x);
  core::Status Time(const core::Time& t);
  core::Status Generic(const Json& value);

 private:
  static constexpr std::size_t kMaxIntegerSize = 20;  // -9223372036854775808, 18446744073709551615
  // What fixed-size moves may write past the end of what they keep.
  static constexpr std::size_t kSlack = 16;
  static const char kBlanks[16];

  // Whether n bytes (and the slack) fit at the cursor.
  [[nodiscard]] bool Fits(std::size_t n) const { return static_cast<std::size_t>(end_ - at_) >= n + kSlack; }
  // Room for n bytes (and the slack) at the cursor, which it returns.
  char* Room(std::size_t n) {
    if (!Fits(n)) Grow(n + kSlack);
    return at_;
  }
  void Grow(std::size_t n);
  // Grows the text for n bytes, then calls the writer again. The writers run
  // for every key and text leave their usual path for this one with a tail
  // call, so that the usual path keeps no values across a call.
  template <auto Writer, class... Args>
  [[gnu::noinline]] void GrowAndWrite(std::size_t n, Args... args) {
    Grow(n + kSlack);
    (this->*Writer)(args...);
  }
  void EscapedKey(bool first, std::string_view key);
  void EscapedString(std::string_view s);
  // Makes the whole capacity of the text writable, the cursor `written` bytes in.
  void Stretch(std::size_t written);
  [[nodiscard]] std::size_t Written() const { return static_cast<std::size_t>(at_ - text_.data()); }
  // Runs append(std::string&) on the text cut to what was written, for the
  // writers that append to a string.
  template <class Append>
  void WithText(Append&& append) {
    text_.resize(Written());
    // Stretched again also when append throws, so that the cursor stays in the text.
    struct Restretch {
      JsonOut& out;
      ~Restretch() { out.Stretch(out.text_.size()); }
    } const restretch{*this};
    append(text_);
  }

  // Writes a newline and the indentation at p (nothing in compact JSON);
  // returns the end. The blanks go 16 at a time, the last run into the slack.
  char* Newline(char* p) const {
    const std::size_t line = line_;  // a local, which the writes through p cannot change
    if (line == 0) return p;
    *p = '\n';
    for (std::size_t i = 1; i < line; i += sizeof kBlanks) std::memcpy(p + i, kBlanks, sizeof kBlanks);
    return p + line;
  }
  std::string& text_;
  char* at_ = nullptr;   // the cursor
  char* end_ = nullptr;  // the end of the capacity
  std::size_t indent_;
  int depth_ = 0;
  std::size_t line_;   // the bytes of a newline and its indentation: none in compact JSON
  std::size_t colon_;  // the bytes of '"', ':' and a blank after a key: no blank in compact JSON
};

template <class T>
core::Status WriteJson(JsonOut& out, const T& value);

// Whether a key is written as it is: no byte that JSON output escapes.
constexpr bool IsPlainKey(std::string_view key) {
  for (const char c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') return false;
  }
  return true;
}

// The key of T's field I as written before its value, "key": with a blank,
// when the key is written as it is; else empty.
template <IsRecord T, std::size_t I>
inline constexpr auto kQuotedKey = [] {
  constexpr std::string_view key = std::get<I>(kRecordOf<T>.fields).key;
  constexpr bool plain = IsPlainKey(key);
  std::array<char, plain ? key.size() + 4 : 0> quoted{};
  if constexpr (plain) {
    quoted[0] = '"';
    for (std::size_t i = 0; i < key.size(); ++i) quoted[i + 1] = key[i];
    quoted[key.size() + 1] = '"';
    quoted[key.size() + 2] = ':';
    quoted[key.size() + 3] = ' ';
  }
  return quoted;
}();

// Writes T's field I, unless it is left out; `first` until a field is written.
template <IsRecord T, std::size_t I>
void WriteJsonField(JsonOut& out, const T& record, bool& first, core::Status& status) {
  constexpr const auto& spec = std::get<I>(kRecordOf<T>.fields);
  constexpr const auto& quoted = kQuotedKey<T, I>;
  const auto key = [&] {
    if constexpr (quoted.empty()) {
      out.Key(first, spec.key);
    } else {
      out.QuotedKey(first, quoted.data(), quoted.size());
    }
    first = false;
  };
  if constexpr (std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
    key();
    out.String(spec.text);
  } else {
    const auto& value = record.*(spec.member);
    if constexpr (spec.omit == Omit::Empty) {
      if (IsEmptyJson(value)) return;
    } else if constexpr (spec.omit == Omit::Absent) {
      if (IsAbsent(value)) return;
    }
    key();
    if (auto written = WriteJson(out, value); !written) status = std::move(written);
  }
}

template <IsRecord T>
core::Status WriteJsonFields(JsonOut& out, const T& record) {
  core::Status status;
  bool first = true;
  out.Open('{');
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    // In order, each only while all before it were written.
    ((status ? WriteJsonField<T, I>(out, record, first, status) : void()), ...);
  }
  (std::make_index_sequence<kFieldCount<T>>());
  out.Close('}', first);
  return status;
}

template <class T>
core::Status WriteJson(JsonOut& out, const T& value) {
  if constexpr (HasMarshalJSON<T>) {
    core::Result<std::string> text = MarshalJSON(value);
    if (!text) return core::Fail(messages::JsonMarshalerError(TypeName<T>(), text.error().message()));
    if (auto status = out.Foreign(*text); !status) {
      return core::Fail(messages::JsonMarshalerError(TypeName<T>(), status.error().message()));
    }
    return core::Ok();
  } else if constexpr (HasMarshalText<T>) {
    out.String(MarshalText(value));
    return core::Ok();
  } else if constexpr (IsOptional<T>) {
    if (!value) {
      out.Raw("null");
      return core::Ok();
    }
    if constexpr (IsContainer<PointeeOf<T>>) {
      // Present but empty: unlike an absent one, not null.
      if (value->empty()) {
        out.Raw(IsList<PointeeOf<T>> ? "[]" : "{}");
        return core::Ok();
      }
    }
    return WriteJson(out, *value);
  } else if constexpr (std::same_as<T, Json>) {
    return out.Generic(value);
  } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) {
    out.String(value);
    return core::Ok();
  } else if constexpr (std::same_as<T, bool>) {
    out.Raw(value ? "true" : "false");
    return core::Ok();
  } else if constexpr (IsInteger<T>) {
    out.Integer(value);
    return core::Ok();
  } else if constexpr (std::floating_point<T>) {
    return out.Float(static_cast<double>(value));
  } else if constexpr (std::same_as<T, core::Time>) {
    return out.Time(value);
  } else if constexpr (IsList<T> || IsStringMap<T>) {
    if (value.empty()) {
      bool present = false;
      if constexpr (HasPresence<T>) present = value.present();
      out.Raw(!present ? "null" : IsList<T> ? "[]" : "{}");
      return core::Ok();
    }
    out.Open(IsList<T> ? '[' : '{');
    bool first = true;
    for (const auto& item : value) {
      if constexpr (IsList<T>) {
        out.Item(first);
        first = false;
        if (auto status = WriteJson(out, item); !status) return status;
      } else {
        out.Key(first, item.first);
        first = false;
        if (auto status = WriteJson(out, item.second); !status) return status;
      }
    }
    out.Close(IsList<T> ? ']' : '}', false);
    return core::Ok();
  } else if constexpr (IsVariant<T>) {
    return std::visit([&](const auto& alternative) { return WriteJson(out, alternative); }, value);
  } else if constexpr (IsRecord<T>) {
    if constexpr (AlwaysEscapesHtml<T>) {
      const bool escape_html = std::exchange(out.escape_html, true);
      core::Status status = WriteJsonFields(out, value);
      out.escape_html = escape_html;
      return status;
    }
    return WriteJsonFields(out, value);
  } else if constexpr (std::is_enum_v<T>) {
    out.Integer(static_cast<std::underlying_type_t<T>>(value));
    return core::Ok();
  } else {
    static_assert(sizeof(T) == 0, "no JSON encoding for this type");
  }
}

}  // namespace velquarin::codec::detail
