#include "core/codec/json_tape.hpp"

#include <memory>
#include <vector>

#include <simdjson.h>

namespace velquarin::codec {

// One parser with its buffers. A type's own decoder may decode another text
// while a tape is being read, so each thread keeps a stack of them, reused
// from run to run.
struct JsonTape::Slot {
  simdjson::dom::parser parser{simdjson::SIMDJSON_MAXSIZE_BYTES};
  PaddedText padded;
  const simdjson::dom::document* doc = nullptr;
};

namespace {

struct SlotStack {
  std::vector<std::unique_ptr<JsonTape::Slot>> slots;
  std::size_t used = 0;
};

thread_local SlotStack tSlots;

}  // namespace

bool MayHoldNegativeZero(std::string_view text) {
  for (auto at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
    const char before = at == 0 ? ' ' : text[at - 1];
    const char after = at + 2 < text.size() ? text[at + 2] : ' ';
    const bool starts = before == ':' || before == ',' || before == '[' || before == ' ' || before == '\t' ||
                        before == '\n' || before == '\r';
    const bool more = (after >= '0' && after <= '9') || after == '.' || after == 'e' || after == 'E';
    if (starts && !more) return true;
  }
  return false;
}

JsonTape::JsonTape() {
  if (tSlots.used == tSlots.slots.size()) tSlots.slots.push_back(std::make_unique<Slot>());
  slot_ = tSlots.slots[tSlots.used++].get();
  slot_->doc = nullptr;
}

JsonTape::~JsonTape() { --tSlots.used; }

bool JsonTape::Parse(std::string_view text, std::size_t capacity) {
  Slot& s = *slot_;
  s.doc = nullptr;
  if (text.size() > kMaxJsonTapeText) return false;
  // A scalar document is left to the text reader, which leaves it to the parsed value.
  if (!IsContainerDocument(text)) return false;
  const char* data = s.padded.Of(text, capacity);
  if (s.parser.max_depth() != kMaxJsonTapeDepth || s.parser.capacity() < text.size()) {
    if (s.parser.allocate(text.size(), kMaxJsonTapeDepth) != simdjson::SUCCESS) return false;
  }
  simdjson::dom::element root;
  if (s.parser.parse(data, text.size(), false).get(root) != simdjson::SUCCESS) return false;
  s.doc = &s.parser.doc;
  return true;
}

JsonTapeValue JsonTape::Root() const {
  // The tape opens with the root word; the document's value follows it.
  const simdjson::dom::document& doc = *slot_->doc;
  return {doc.tape.get(), doc.string_buf.get(), 1};
}

}  // namespace velquarin::codec
