#include "core/codec/yaml_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include "core/codec/messages.hpp"

namespace velquarin::codec {
namespace {

// "..." followed by a blank, a line break or the end of the text.
bool IsDocumentEndMarker(std::string_view line) {
  return line.starts_with("...") &&
         (line.size() == 3 || std::string_view(" \t\r\n").find(line[3]) != std::string_view::npos);
}

// The text as the positions of yaml-cpp's marks count it: after a UTF-8 byte
// order mark. Nothing for UTF-16 and UTF-32 (a zero byte or their byte order
// mark at the start), whose marks count the bytes of another text.
std::optional<std::string_view> MarkedText(std::string_view text) {
  const std::string_view head = text.substr(0, 4);
  if (head.find('\0') != std::string_view::npos || head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE")) {
    return std::nullopt;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

// Stops the read with its message and the place where it was found.
struct Refusal {
  YAML::Mark mark;
  std::string message;
};

// Sees every event of the text and counts the nodes that a walk of its
// documents meets through aliases; anchors belong to their document.
class Guard final : public YAML::EventHandler {
 public:
  explicit Guard(std::string_view text) : text_(MarkedText(text)) {}

  void OnDocumentStart(const YAML::Mark& mark) override {
    if (documents_ > 0 && mark.pos == start_.pos) throw Refusal{mark, "did not find expected node content"};
    start_ = mark;
    ++documents_;
    end_marker_only_ = false;
    sizes_.clear();
    names_.clear();
    open_.clear();
  }
  void OnDocumentEnd() override {}

  void OnAnchor(const YAML::Mark& /*mark*/, const std::string& name) override { pending_name_ = name; }

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    if (open_.empty() && mark.pos == start_.pos) RootAtStart(mark);
    Leaf(anchor);
  }
  void OnScalar(const YAML::Mark& /*mark*/, const std::string& /*tag*/, YAML::anchor_t anchor,
                const std::string& /*value*/) override {
    Leaf(anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto size = sizes_.find(anchor);
    if (size == sizes_.end()) throw Refusal{mark, "anchor '" + names_[anchor] + "' value contains itself"};
    aliased_ += size->second;
    if (aliased_ > kMaxAliasNodes) throw Refusal{mark, "document contains excessive aliasing"};
    Add(size->second);
  }

  void OnSequenceStart(const YAML::Mark& /*mark*/, const std::string& /*tag*/, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value /*style*/) override {
    Open(anchor);
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& /*mark*/, const std::string& /*tag*/, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value /*style*/) override {
    Open(anchor);
  }
  void OnMapEnd() override { Close(); }

  // The last document began with a document end marker and holds nothing:
  // no document at all to other readers.
  [[nodiscard]] bool end_marker_only() const { return end_marker_only_; }
  [[nodiscard]] const YAML::Mark& start() const { return start_; }

 private:
  struct Container {
    YAML::anchor_t anchor;
    std::uint64_t size;
  };

  // yaml-cpp gives a document whose root is a null it did not read when the
  // token there cannot start a node; the next document would start at the
  // same token again. Only a null word or a node's properties are read.
  void RootAtStart(const YAML::Mark& mark) {
    if (!text_) return;
    const auto pos = static_cast<std::size_t>(std::max(mark.pos, 0));
    const std::string_view rest = pos < text_->size() ? text_->substr(pos) : std::string_view();
    if (IsDocumentEndMarker(rest)) {
      end_marker_only_ = true;
    } else if (rest.empty() || std::string_view("~nN!&").find(rest.front()) == std::string_view::npos) {
      throw Refusal{mark, "did not find expected node content"};
    }
  }

  void Name(YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) names_[anchor] = std::move(pending_name_);
    pending_name_.clear();
  }
  void Leaf(YAML::anchor_t anchor) {
    Name(anchor);
    if (anchor != YAML::NullAnchor) sizes_[anchor] = 1;
    Add(1);
  }
  void Open(YAML::anchor_t anchor) {
    Name(anchor);
    // An anchor gets its size only when its node is complete: an alias met
    // before that refers to a node that contains it.
    if (anchor != YAML::NullAnchor) sizes_.erase(anchor);
    open_.push_back({anchor, 1});
  }
  void Close() {
    const Container done = open_.back();
    open_.pop_back();
    if (done.anchor != YAML::NullAnchor) sizes_[done.anchor] = done.size;
    Add(done.size);
  }
  void Add(std::uint64_t size) {
    if (!open_.empty()) open_.back().size += size;
  }

  std::optional<std::string_view> text_;
  YAML::Mark start_;
  std::size_t documents_ = 0;
  bool end_marker_only_ = false;
  std::map<YAML::anchor_t, std::uint64_t> sizes_;
  std::map<YAML::anchor_t, std::string> names_;
  std::string pending_name_;
  std::vector<Container> open_;
  std::uint64_t aliased_ = 0;
};

core::Error SyntaxError(const YAML::Mark& mark, const std::string& message) {
  if (mark.is_null()) return core::Error("yaml: " + message);
  return core::Error(messages::YamlSyntaxError(mark.line + 1, message));
}

// What the safety pass found: for each document yaml-cpp yields, whether it
// is one, and where the last one it saw starts.
struct Scan {
  std::vector<bool> real;
  YAML::Mark last_start;
};

// Runs the text's documents through the guard, all of them or up to the
// first real one.
core::Result<Scan> Check(const std::string& text, bool first_only) {
  std::istringstream in(text);
  YAML::Parser parser(in);
  Guard guard(text);
  Scan scan;
  try {
    while (parser.HandleNextDocument(guard)) {
      scan.real.push_back(!guard.end_marker_only());
      if (first_only && scan.real.back()) break;
    }
  } catch (const Refusal& refusal) {
    return core::Fail(SyntaxError(refusal.mark, refusal.message));
  } catch (const YAML::Exception& e) {
    return core::Fail(SyntaxError(e.mark, e.msg));
  }
  scan.last_start = guard.start();
  return scan;
}

// Blanks the document end markers that stand before the mark position `end`,
// so that yaml-cpp yields no document for them; lines and columns stay.
void BlankEndMarkers(std::string& text, std::size_t end) {
  const auto marked = MarkedText(text);
  if (!marked) return;
  const std::size_t bom = text.size() - marked->size();
  std::size_t line = bom;
  while (line < end + bom) {
    if (IsDocumentEndMarker(std::string_view(text).substr(line))) text.replace(line, 3, "   ");
    const std::size_t next = text.find('\n', line);
    if (next == std::string::npos) break;
    line = next + 1;
  }
}

}  // namespace

core::Result<std::vector<YAML::Node>> LoadYamlDocuments(std::string_view text) {
  const std::string copy(text);
  auto checked = Check(copy, false);
  if (!checked) return core::Fail(checked.error());
  std::vector<YAML::Node> all;
  try {
    all = YAML::LoadAll(copy);
  } catch (const YAML::Exception& e) {
    return core::Fail(SyntaxError(e.mark, e.msg));
  }
  std::vector<YAML::Node> documents;
  for (std::size_t i = 0; i < all.size() && i < checked->real.size(); ++i) {
    if (checked->real[i]) documents.push_back(std::move(all[i]));
  }
  return documents;
}

core::Result<std::optional<YAML::Node>> LoadFirstYamlDocument(std::string_view text) {
  std::string copy(text);
  auto checked = Check(copy, true);
  if (!checked) return core::Fail(checked.error());
  if (checked->real.empty() || !checked->real.back()) return std::nullopt;
  if (checked->real.size() > 1) BlankEndMarkers(copy, static_cast<std::size_t>(std::max(checked->last_start.pos, 0)));
  try {
    return YAML::Load(copy);
  } catch (const YAML::Exception& e) {
    return core::Fail(SyntaxError(e.mark, e.msg));
  }
}

}  // namespace velquarin::codec
