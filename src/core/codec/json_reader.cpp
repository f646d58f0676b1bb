#include "core/codec/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <simdjson.h>

#include "core/codec/plain_run.hpp"

namespace velquarin::codec {
namespace {

namespace od = simdjson::ondemand;

// Containers nested deeper are not read here (simdjson's parsers hold 1024 levels).
constexpr std::size_t kMaxDepth = kMaxJsonReadDepth;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of a number literal with a fraction or an exponent that simdjson
// checked and read as `read`. The On-Demand reader of simdjson 3.0 misreads
// some literals of more than 19 digits whose fraction starts with zeros
// (0.000000007370950678976931348621574 as 6.8e-16); those are read again,
// correctly rounded, from their text.
double FloatLiteral(std::string_view token, double read) {
  constexpr std::ptrdiff_t kDigitsReadExactly = 19;
  if (std::ranges::count_if(token, [](char c) { return c >= '0' && c <= '9'; }) <= kDigitsReadExactly) return read;
  double value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Out of range is below the smallest double: simdjson refuses a literal above the largest.
  if (ec == std::errc::result_out_of_range) return token.front() == '-' ? -0.0 : 0.0;
  return ec == std::errc() && end == token.data() + token.size() ? value : read;
}

// An array or object entered and not yet left.
struct Frame {
  bool object = false;
  bool started = false;  // an element or member was handed out
  od::array_iterator elements;
  od::object_iterator members;
};

}  // namespace

// One parser with its buffers. Readers live one inside the other (a type's
// own decoder reads a value's text while the document around it is being
// read), so each thread keeps a stack of them, reused from run to run.
struct JsonReader::Slot {
  od::parser parser;
  PaddedText padded;
  od::document doc;
  od::value root;  // the document's value
  // The member or element moved to last, built where it stays (emplaced,
  // not copied in: a copy made right after it is built waits for the stores
  // that built it, which showed in the profile of every record read).
  std::optional<simdjson::simdjson_result<od::field>> member;
  std::optional<simdjson::simdjson_result<od::value>> element;
  od::value* current = &root;
  std::vector<Frame> frames;
  const char* end = nullptr;
  std::string_view number;  // the literal of the number read last
  bool ok = false;
  bool unchecked = false;  // values were passed without checking them (LeaveTo)

  void Fail() { ok = false; }
};

namespace {

struct SlotStack {
  std::vector<std::unique_ptr<JsonReader::Slot>> slots;
  std::size_t used = 0;
};

thread_local SlotStack tSlots;

// The text between the quotes of a string that ends at `close` (its closing
// quote), when it holds no escape; else a null view. simdjson's first stage
// refuses control characters inside strings, so no escape means plain text.
std::string_view PlainString(const char* open, const char* close) {
  const auto size = static_cast<std::size_t>(close - open);
  if (std::memchr(open, '\\', size) != nullptr) return {};
  return {open, size};
}

// Whether an iterator has elements or members left.
bool IsOpen(const od::array_iterator& it) { return it != it; }
bool IsOpen(const od::object_iterator& it) { return it != it; }

// The kind of a value, from its first byte; false for none.
[[gnu::always_inline]] inline bool KindOf(od::value& value, JsonKind& kind) {
  od::json_type type{};
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case od::json_type::array:
      kind = JsonKind::Array;
      break;
    case od::json_type::object:
      kind = JsonKind::Object;
      break;
    case od::json_type::number:
      kind = JsonKind::Number;
      break;
    case od::json_type::string:
      kind = JsonKind::String;
      break;
    case od::json_type::boolean:
      kind = JsonKind::Boolean;
      break;
    case od::json_type::null:
      kind = JsonKind::Null;
      break;
  }
  return true;
}

// Whether the key whose text starts at `raw` (past its opening quote) is
// `name` as it stands. The bytes compared stay within the key's member and
// the padding, since the names are shorter than the padding.
bool RawKeyIs(const char* raw, std::string_view name) {
  return name.size() < kJsonPadding && SameBytes(raw, name.data(), name.size()) && raw[name.size()] == '"';
}

// Takes the string value at `value`. Most strings hold no escape: their text
// is taken as it stands, else simdjson decodes it. The token runs from the
// opening quote to the next token, so the closing quote is its last one.
[[gnu::always_inline]] inline bool TakeString(od::value& value, std::string_view& text) {
  const std::string_view token = value.raw_json_token();
  const char* close = token.data() + token.size() - 1;
  while (*close != '"') --close;
  text = PlainString(token.data() + 1, close);
  if (text.data() != nullptr) {
    od::raw_json_string raw;
    return value.get_raw_json_string().get(raw) == simdjson::SUCCESS;
  }
  return value.get_string().get(text) == simdjson::SUCCESS;
}

// The key of a member whose value is `value`. Only blanks and the colon stand
// between the key's closing quote and the value, so the first quote before
// the value closes the key.
bool TakeKey(od::field& field, od::value& value, std::string_view& key) {
  const char* close = value.raw_json_token().data() - 1;
  while (*close != '"') --close;
  key = PlainString(field.key().raw(), close);
  return key.data() != nullptr || field.unescaped_key().get(key) == simdjson::SUCCESS;
}

// The number literals valid beyond what simdjson reads, the range of a double.
enum class Beyond { None, Integers, All };

std::size_t Digits(std::string_view token, std::size_t at) {
  std::size_t end = at;
  while (end < token.size() && token[end] >= '0' && token[end] <= '9') ++end;
  return end - at;
}

// Whether a number's token (blanks after it excluded) is a literal of the
// JSON grammar that `beyond` takes.
bool TakesLiteral(std::string_view token, Beyond beyond) {
  if (beyond == Beyond::None) return false;
  std::size_t at = !token.empty() && token.front() == '-' ? 1 : 0;
  const std::size_t whole = Digits(token, at);
  if (whole == 0 || (whole > 1 && token[at] == '0')) return false;
  at += whole;
  if (at == token.size()) return true;
  if (beyond == Beyond::Integers) return false;
  if (token[at] == '.') {
    const std::size_t fraction = Digits(token, at + 1);
    if (fraction == 0) return false;
    at += 1 + fraction;
  }
  if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
    ++at;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
    const std::size_t exponent = Digits(token, at);
    if (exponent == 0) return false;
    at += exponent;
  }
  return at == token.size();
}

std::string_view Trimmed(std::string_view token) {
  while (!token.empty() && IsSpace(token.back())) token.remove_suffix(1);
  return token;
}

// Reads the value and all it holds, checking every part, as deep as `depth`
// levels allow; false at the first fault. A number literal beyond the range
// of a double, which simdjson does not read, is valid as `beyond` says (and
// left where it stands, for its container to pass).
bool SkipValue(od::value& value, std::size_t depth, Beyond beyond) {
  od::json_type type{};
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case od::json_type::array: {
      od::array array;
      od::array_iterator it;
      if (depth == 0 || value.get_array().get(array) != simdjson::SUCCESS || array.begin().get(it)) return false;
      for (; IsOpen(it); ++it) {
        od::value element;
        if ((*it).get(element) != simdjson::SUCCESS || !SkipValue(element, depth - 1, beyond)) return false;
      }
      return true;
    }
    case od::json_type::object: {
      od::object object;
      od::object_iterator it;
      if (depth == 0 || value.get_object().get(object) != simdjson::SUCCESS || object.begin().get(it)) return false;
      for (; IsOpen(it); ++it) {
        od::field field;
        if ((*it).get(field) != simdjson::SUCCESS) return false;
        od::value member = field.value();
        std::string_view key;
        if (!TakeKey(field, member, key) || !SkipValue(member, depth - 1, beyond)) return false;
      }
      return true;
    }
    case od::json_type::string: {
      std::string_view text;
      return TakeString(value, text);
    }
    case od::json_type::number: {
      double number = 0;
      if (value.get_double().get(number) == simdjson::SUCCESS) return true;
      return TakesLiteral(Trimmed(value.raw_json_token()), beyond);
    }
    case od::json_type::boolean: {
      bool b = false;
      return value.get_bool().get(b) == simdjson::SUCCESS;
    }
    case od::json_type::null: {
      bool null = false;
      return value.is_null().get(null) == simdjson::SUCCESS && null;
    }
  }
  return false;
}

}  // namespace

bool IsContainerDocument(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

const char* PaddedText::Of(std::string_view text, std::size_t& capacity) {
  if (capacity >= text.size() + kJsonPadding) return text.data();
  const std::size_t need = text.size() + kJsonPadding;
  if (size_ < need) {
    copy_ = std::make_unique<char[]>(need);
    size_ = need;
  }
  // An empty text may have no bytes at all behind it.
  if (!text.empty()) std::memcpy(copy_.get(), text.data(), text.size());
  std::memset(copy_.get() + text.size(), 0, kJsonPadding);
  capacity = need;
  return copy_.get();
}

bool JsonIsValidForSimdjson(std::string_view text) {
  // Scalar documents are left out, as the reader leaves them out.
  if (!IsContainerDocument(text)) return false;
  thread_local simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
  thread_local PaddedText padded;
  std::size_t capacity = text.size();
  const char* data = padded.Of(text, capacity);
  simdjson::dom::element root;
  return parser.parse(reinterpret_cast<const std::uint8_t*>(data), text.size(), false).get(root) == simdjson::SUCCESS;
}

JsonReader::JsonReader(std::string_view text, std::size_t capacity) {
  if (tSlots.used == tSlots.slots.size()) tSlots.slots.push_back(std::make_unique<Slot>());
  slot_ = tSlots.slots[tSlots.used++].get();
  Slot& s = *slot_;
  s.frames.clear();
  s.ok = false;
  s.unchecked = false;
  const char* data = s.padded.Of(text, capacity);
  s.end = data + text.size();
  auto doc = s.parser.iterate(data, text.size(), capacity);
  if (doc.error() != simdjson::SUCCESS) return;
  s.doc = std::move(doc.value_unsafe());
  // Arrays and objects only: simdjson reads a scalar document another way.
  if (s.doc.get_value().get(s.root) != simdjson::SUCCESS) return;
  s.current = &s.root;
  s.ok = true;
}

JsonReader::~JsonReader() { --tSlots.used; }

bool JsonReader::ok() const { return slot_->ok; }

JsonKind JsonReader::Peek() {
  Slot& s = *slot_;
  JsonKind kind = JsonKind::Null;
  if (s.ok && !KindOf(*s.current, kind)) s.Fail();
  return kind;
}

void JsonReader::Skip() {
  Slot& s = *slot_;
  // Nothing reads a value passed over: a number of any size is valid.
  if (s.ok && !SkipValue(*s.current, kMaxDepth - s.frames.size(), Beyond::All)) s.Fail();
}

bool JsonReader::ReadBool() {
  Slot& s = *slot_;
  bool value = false;
  if (s.ok && s.current->get_bool().get(value) != simdjson::SUCCESS) s.Fail();
  return value;
}

JsonNumber JsonReader::ReadNumber() {
  Slot& s = *slot_;
  s.number = {};
  if (!s.ok) return std::uint64_t{0};
  const std::string_view token = Trimmed(s.current->raw_json_token());
  s.number = token;
  // simdjson checks the literal as it reads it. A parsed value keeps an
  // integer literal exact when it fits 64 bits and reads any other as a
  // double, correctly rounded like simdjson's.
  if (token.find_first_of(".eE") != std::string_view::npos) {
    double value = 0;
    if (s.current->get_double().get(value) == simdjson::SUCCESS) return FloatLiteral(token, value);
  } else if (token.front() == '-') {
    std::int64_t value = 0;
    if (s.current->get_int64().get(value) == simdjson::SUCCESS) return value;
  } else {
    std::uint64_t value = 0;
    if (s.current->get_uint64().get(value) == simdjson::SUCCESS) return value;
  }
  // Out of range of its type, or not a number. A literal beyond the range
  // of a double is read as what it is (an infinity), for its reader to refuse.
  double checked = 0;
  if (s.current->get_double().get(checked) != simdjson::SUCCESS && !TakesLiteral(token, Beyond::All)) {
    s.Fail();
    return std::uint64_t{0};
  }
  return ReadJsonNumberLiteral(token);
}

std::string_view JsonReader::NumberLiteral() const { return slot_->number; }

std::string_view JsonReader::ReadStringView() {
  Slot& s = *slot_;
  std::string_view text;
  if (s.ok && !TakeString(*s.current, text)) s.Fail();
  return text;
}

void JsonReader::ReadString(std::string& out) {
  Slot& s = *slot_;
  std::string_view text;
  if (s.ok && !TakeString(*s.current, text)) s.Fail();
  AssignShort(out, text);
}

std::string_view JsonReader::ReadRaw(bool any_integer) {
  Slot& s = *slot_;
  if (!s.ok) return {};
  const std::string_view token = s.current->raw_json_token();
  if (!SkipValue(*s.current, kMaxDepth - s.frames.size(), any_integer ? Beyond::Integers : Beyond::None)) s.Fail();
  const std::string_view text = TextSince(token.data());
  // A number left where it stands (one beyond a double's range) is its token.
  if (s.ok && text.empty()) return {token.data(), token.size()};
  return text;
}

const char* JsonReader::ValueStart() {
  Slot& s = *slot_;
  if (!s.ok) return nullptr;
  return s.current->raw_json_token().data();
}

std::string_view JsonReader::TextSince(const char* start) {
  Slot& s = *slot_;
  if (!s.ok || start == nullptr) return {};
  // The values end where the next token starts (or the document ends).
  const char* end = s.end;
  if (const char* next = nullptr; s.doc.current_location().get(next) == simdjson::SUCCESS) end = next;
  if (end <= start) return {};
  while (end > start && IsSpace(end[-1])) --end;
  return {start, static_cast<std::size_t>(end - start)};
}

void JsonReader::Enter() {
  Slot& s = *slot_;
  const JsonKind kind = Peek();
  if (!s.ok) return;
  if (s.frames.size() >= kMaxDepth) {
    s.Fail();
    return;
  }
  Frame frame;
  if (kind == JsonKind::Array) {
    od::array array;
    if (s.current->get_array().get(array) != simdjson::SUCCESS || array.begin().get(frame.elements)) {
      s.Fail();
      return;
    }
  } else if (kind == JsonKind::Object) {
    od::object object;
    if (s.current->get_object().get(object) != simdjson::SUCCESS || object.begin().get(frame.members)) {
      s.Fail();
      return;
    }
    frame.object = true;
  } else {
    s.Fail();
    return;
  }
  s.frames.push_back(frame);
}

namespace {

// Moves the innermost container entered, an object or an array as `object`
// says, on to its next member or element; null at its end, which is left.
// The decoder steps only into what it entered, so the innermost container
// is of the kind it asks for.
[[gnu::always_inline]] inline Frame* Advance(JsonReader::Slot& s, bool object) {
  if (!s.ok || s.frames.empty()) {
    s.Fail();
    return nullptr;
  }
  Frame& frame = s.frames.back();
  if (object) {
    if (frame.started) ++frame.members;
    frame.started = true;
    if (IsOpen(frame.members)) return &frame;
  } else {
    if (frame.started) ++frame.elements;
    frame.started = true;
    if (IsOpen(frame.elements)) return &frame;
  }
  s.frames.pop_back();
  return nullptr;
}

}  // namespace

std::size_t JsonReader::Depth() const { return slot_->frames.size(); }

void JsonReader::LeaveTo(std::size_t depth) {
  Slot& s = *slot_;
  // Each step on takes the value it leaves whole, read or not, so that each
  // container is passed to its end. A member is moved to (its key read)
  // before the step past it: simdjson steps past a value, not a key.
  while (s.ok && s.frames.size() > depth) {
    s.unchecked = true;
    const bool object = s.frames.back().object;
    while (Frame* frame = Advance(s, object)) {
      const bool moved = object ? s.member.emplace(*frame->members).error() == simdjson::SUCCESS
                                : s.element.emplace(*frame->elements).error() == simdjson::SUCCESS;
      if (!moved) s.Fail();
    }
  }
}

bool JsonReader::NextElement(JsonKind& kind) {
  Slot& s = *slot_;
  Frame* frame = Advance(s, false);
  if (frame == nullptr) return false;
  auto* element = &s.element.emplace(*frame->elements);
  if (element->error() != simdjson::SUCCESS) {
    s.Fail();
    return false;
  }
  s.current = &element->value_unsafe();
  if (!KindOf(*s.current, kind)) {
    s.Fail();
    return false;
  }
  return true;
}

namespace {

// Moves to the next member of the object entered last, whose value becomes
// the current one, of kind `kind`. Null at the object's end or at a fault.
[[gnu::always_inline]] inline od::field* NextMemberOf(JsonReader::Slot& s, JsonKind& kind) {
  Frame* frame = Advance(s, true);
  if (frame == nullptr) return nullptr;
  auto* member = &s.member.emplace(*frame->members);
  if (member->error() != simdjson::SUCCESS) {
    s.Fail();
    return nullptr;
  }
  od::field& field = member->value_unsafe();
  s.current = &field.value();
  if (!KindOf(*s.current, kind)) {
    s.Fail();
    return nullptr;
  }
  return &field;
}

}  // namespace

bool JsonReader::NextMember(std::string_view& key, JsonKind& kind) {
  Slot& s = *slot_;
  od::field* field = NextMemberOf(s, kind);
  if (field == nullptr) return false;
  if (!TakeKey(*field, *s.current, key)) {
    s.Fail();
    return false;
  }
  return true;
}

bool JsonReader::NextField(JsonFieldKeys keys, std::size_t likely, int& index, JsonKind& kind) {
  Slot& s = *slot_;
  od::field* field = NextMemberOf(s, kind);
  if (field == nullptr) return false;
  // Keys as they stand first: the usual key holds no escape.
  const char* raw = field->key().raw();
  for (std::size_t n = 0, i = likely; n < keys.size(); ++n, ++i) {
    if (i >= keys.size()) i = 0;
    if (keys[i].read && RawKeyIs(raw, keys[i].key)) {
      index = static_cast<int>(i);
      return true;
    }
  }
  std::string_view key;
  if (!TakeKey(*field, *s.current, key)) {
    s.Fail();
    return false;
  }
  index = FindJsonField(keys, key, likely);
  return true;
}

namespace {

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

int FindJsonField(JsonFieldKeys keys, std::string_view key, std::size_t likely) {
  // Keys are unique, so the search may go on from there (past fields the
  // document left out) and wrap around.
  for (std::size_t n = 0, i = likely; n < keys.size(); ++n, ++i) {
    if (i >= keys.size()) i = 0;
    if (IsFieldKey(keys[i], key)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].read && EqualFoldAscii(keys[i].key, key)) return static_cast<int>(i);
  }
  return -1;
}

bool JsonReader::AtEnd() {
  Slot& s = *slot_;
  if (!s.ok || !s.frames.empty()) return false;
  // Nothing may follow the document.
  const char* next = nullptr;
  return s.doc.current_location().get(next) == simdjson::OUT_OF_BOUNDS;
}

bool JsonReader::Finish() { return !slot_->unchecked && AtEnd(); }

}  // namespace velquarin::codec
