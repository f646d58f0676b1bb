#include "core/codec/yaml_reader.hpp"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include "core/codec/messages.hpp"

namespace velquarin::codec {
namespace {

// Stops the read with its message and the place where it was found.
struct Refusal {
  YAML::Mark mark;
  std::string message;
};

// Sees every event of the text and counts the nodes that a walk of its
// documents meets through aliases; anchors belong to their document.
class Guard final : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark& mark) override {
    if (documents_ > 0 && mark.pos == start_.pos) throw Refusal{mark, "did not find expected node content"};
    start_ = mark;
    ++documents_;
    sizes_.clear();
    names_.clear();
    open_.clear();
  }
  void OnDocumentEnd() override {}

  void OnAnchor(const YAML::Mark& /*mark*/, const std::string& name) override { pending_name_ = name; }

  void OnNull(const YAML::Mark& /*mark*/, YAML::anchor_t anchor) override { Leaf(anchor); }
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

  [[nodiscard]] std::size_t documents() const { return documents_; }

 private:
  struct Container {
    YAML::anchor_t anchor;
    std::uint64_t size;
  };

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

  YAML::Mark start_;
  std::size_t documents_ = 0;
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

// The number of documents of a text that may be built into nodes.
core::Result<std::size_t> Check(const std::string& text) {
  std::istringstream in(text);
  YAML::Parser parser(in);
  Guard guard;
  try {
    while (parser.HandleNextDocument(guard)) {
    }
  } catch (const Refusal& refusal) {
    return core::Fail(SyntaxError(refusal.mark, refusal.message));
  } catch (const YAML::Exception& e) {
    return core::Fail(SyntaxError(e.mark, e.msg));
  }
  return guard.documents();
}

}  // namespace

core::Result<std::vector<YAML::Node>> LoadYamlDocuments(std::string_view text) {
  const std::string copy(text);
  auto checked = Check(copy);
  if (!checked) return core::Fail(checked.error());
  try {
    return YAML::LoadAll(copy);
  } catch (const YAML::Exception& e) {
    return core::Fail(SyntaxError(e.mark, e.msg));
  }
}

core::Result<std::optional<YAML::Node>> LoadFirstYamlDocument(std::string_view text) {
  const std::string copy(text);
  auto checked = Check(copy);
  if (!checked) return core::Fail(checked.error());
  if (*checked == 0) return std::nullopt;
  try {
    return YAML::Load(copy);
  } catch (const YAML::Exception& e) {
    return core::Fail(SyntaxError(e.mark, e.msg));
  }
}

}  // namespace velquarin::codec
