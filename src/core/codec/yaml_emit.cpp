#include "core/codec/yaml_emit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/codec/yaml_scalar.hpp"
#include "core/gotext.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

constexpr int kIndent = 4;
constexpr std::size_t kMaxImplicitKey = 1024;

enum class Style { Plain, SingleQuoted, DoubleQuoted, Literal };

// `text` is valid UTF-8.
Style Choose(const std::string& text, bool key) {
  const ScalarStyles styles = AllowedStyles(text);
  if (text.find('\n') != std::string::npos) {
    return !key && styles.literal ? Style::Literal : Style::DoubleQuoted;
  }
  if (ResolvesToOtherThanText(text)) return Style::DoubleQuoted;
  if (styles.plain) return Style::Plain;
  return styles.single_quoted ? Style::SingleQuoted : Style::DoubleQuoted;
}

void AppendDoubleQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const core::Rune r = core::DecodeRune(text, i);
    const char32_t c = r.value;
    if (IsYamlPrintable(c) && !IsYamlBreak(c) && c != '"' && c != '\\') {
      out.append(text, i, r.size);
    } else {
      // Next line (U+0085) goes out as \u0085: the reader turns "\N" into a lone byte.
      out += '\\';
      switch (c) {
        case 0x00:
          out += '0';
          break;
        case 0x07:
          out += 'a';
          break;
        case 0x08:
          out += 'b';
          break;
        case 0x09:
          out += 't';
          break;
        case 0x0A:
          out += 'n';
          break;
        case 0x0B:
          out += 'v';
          break;
        case 0x0C:
          out += 'f';
          break;
        case 0x0D:
          out += 'r';
          break;
        case 0x1B:
          out += 'e';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case 0x2028:
          out += 'L';
          break;
        case 0x2029:
          out += 'P';
          break;
        default:
          // DEL and the C1 controls as \u escapes, as JSON output writes them.
          if (c < 0x7F) {
            out += fmt::format("x{:02X}", static_cast<unsigned>(c));
          } else if (c <= 0xFFFF) {
            out += fmt::format("u{:04X}", static_cast<unsigned>(c));
          } else {
            out += fmt::format("U{:08X}", static_cast<unsigned>(c));
          }
      }
    }
    i += r.size;
  }
  out += '"';
}

// Bytes that are not UTF-8 are written as U+FFFD, and YAML has no escape
// that reads back as such a byte: two keys of one mapping that differ only
// there would be written the same, and the document would not read back.
core::Status CheckKeysStayApart(const YamlOut& node) {
  const auto valid = [](std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const core::Rune r = core::DecodeRune(s, i);
      if (r.invalid()) return false;
      i += r.size;
    }
    return true;
  };
  for (std::size_t i = 0; i < node.entries.size(); ++i) {
    const std::string& key = node.entries[i].first;
    if (valid(key)) continue;
    const std::string written = core::ToValidUtf8(key);
    for (std::size_t j = 0; j < node.entries.size(); ++j) {
      const std::string& other = node.entries[j].first;
      if (j == i || core::ToValidUtf8(other) != written) continue;
      const auto [first, second] = std::minmax(i, j);
      // Keys come from outside (a server's map): quoted cut, as other outside text.
      return core::Fail("yaml: mapping keys " + core::Quote(core::OutsideText(node.entries[first].first)) + " and " +
                        core::Quote(core::OutsideText(node.entries[second].first)) +
                        " differ only in bytes that are not UTF-8");
    }
  }
  for (const auto& [key, value] : node.entries) {
    if (auto status = CheckKeysStayApart(value); !status) return status;
  }
  for (const YamlOut& item : node.items) {
    if (auto status = CheckKeysStayApart(item); !status) return status;
  }
  return core::Ok();
}

class Emitter {
 public:
  std::string Document(const YamlOut& root) {
    if (IsBlock(root)) {
      Block(root, 0, true);
    } else {
      Scalar(root, kIndent, false);
    }
    out_ += '\n';
    return std::move(out_);
  }

  std::string Inline(const std::string& text) {
    Scalar(YamlOut::Text(text), 0, /*key=*/true);
    return std::move(out_);
  }

 private:
  static bool IsBlock(const YamlOut& node) {
    return (node.kind == YamlOut::Kind::Mapping && !node.entries.empty()) ||
           (node.kind == YamlOut::Kind::Sequence && !node.items.empty());
  }

  // The indentation of what nests below a mapping key at `indent`.
  static int Deeper(int indent) { return kIndent * ((indent + kIndent) / kIndent); }

  void Line(int indent) {
    if (!out_.empty()) out_ += '\n';
    out_.append(static_cast<std::size_t>(indent), ' ');
  }

  // A non-empty collection whose entries start at column `indent`; the first
  // one continues the current line when `inline_first` (after "- ").
  void Block(const YamlOut& node, int indent, bool inline_first) {
    if (node.kind == YamlOut::Kind::Mapping) {
      for (std::size_t i = 0; i < node.entries.size(); ++i) {
        if (i > 0 || !inline_first) Line(indent);
        Key(node.entries[i].first, indent);
        out_ += ':';
        const YamlOut& value = node.entries[i].second;
        if (IsBlock(value)) {
          Block(value, Deeper(indent), false);
        } else {
          out_ += ' ';
          Scalar(value, Deeper(indent), false);
        }
      }
    } else {
      for (std::size_t i = 0; i < node.items.size(); ++i) {
        if (i > 0 || !inline_first) Line(indent);
        out_ += "- ";
        const YamlOut& item = node.items[i];
        if (IsBlock(item)) {
          Block(item, indent + 2, true);
        } else {
          Scalar(item, indent + 2, false);
        }
      }
    }
  }

  // A mapping key. Readers take a key without "? " only up to 1024
  // characters, so a longer one is written as an explicit key, with its ":"
  // on the next line at the key's indentation.
  void Key(const std::string& key, int indent) {
    const std::size_t start = out_.size();
    Scalar(YamlOut::Text(key), 0, true);
    if (out_.size() - start <= kMaxImplicitKey) return;
    out_.insert(start, "? ");
    Line(indent);
  }

  // A scalar or an empty collection; literal block lines go at `block_indent`.
  void Scalar(const YamlOut& node, int block_indent, bool key) {
    switch (node.kind) {
      case YamlOut::Kind::Mapping:
        out_ += "{}";
        return;
      case YamlOut::Kind::Sequence:
        out_ += "[]";
        return;
      case YamlOut::Kind::Plain:
        out_ += node.text;
        return;
      case YamlOut::Kind::Text:
        break;
    }
    const std::string text = core::ToValidUtf8(node.text);
    switch (Choose(text, key)) {
      case Style::Plain:
        out_ += text;
        return;
      case Style::SingleQuoted:
        out_ += '\'';
        for (const char c : text) out_ += c == '\'' ? std::string("''") : std::string(1, c);
        out_ += '\'';
        return;
      case Style::DoubleQuoted:
        AppendDoubleQuoted(out_, text);
        return;
      case Style::Literal:
        Literal(text, block_indent);
        return;
    }
  }

  void Literal(std::string_view text, int indent) {
    // Chomping: "-" strips a text without a final line break, "+" keeps more than one.
    std::string_view body = text;
    const char* chomp = "-";
    if (!body.empty() && body.back() == '\n') {
      body.remove_suffix(1);
      chomp = !body.empty() && body.back() == '\n' ? "+" : "";
    }
    out_ += '|';
    out_ += chomp;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = body.find('\n', start);
      const std::string_view line = body.substr(start, end == std::string_view::npos ? end : end - start);
      out_ += '\n';
      if (!line.empty()) {
        out_.append(static_cast<std::size_t>(indent), ' ');
        out_ += line;
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  std::string out_;
};

}  // namespace

core::Result<std::string> EmitYaml(const YamlOut& root) {
  if (auto status = CheckKeysStayApart(root); !status) return core::Fail(status.error());
  return Emitter().Document(root);
}

std::string EmitYamlInline(const std::string& text) { return Emitter().Inline(text); }

}  // namespace velquarin::codec
