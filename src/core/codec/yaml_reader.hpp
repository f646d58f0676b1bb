#pragma once
// The one reader of YAML text: configuration, auth and resource files, and any
// later document, go through here. yaml-cpp alone is not safe on outside
// input: on a stray top-level "," its document loop yields the same empty
// document forever without consuming input, and a node tree shares the nodes
// of an alias, so a few hundred bytes of nested aliases expand into billions
// of nodes once the tree is walked. The text is therefore first run through
// the parser's events, one document at a time: a document whose root is a
// token that cannot start a node ends the read, and so does an alias that
// would bring the text's aliases to more than kMaxAliasNodes nodes or refer
// to a node that contains it. Only what passes is built into nodes. A
// document end marker with nothing before it is no document, as to other
// readers (yaml-cpp makes an empty one of it).

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "core/error.hpp"

namespace velquarin::codec {

// The number of nodes that aliases may add to the documents of one text,
// counted as a walk of their trees meets them.
inline constexpr std::size_t kMaxAliasNodes = 100'000;

// Every document of a YAML text (none for an empty text or one of only
// comments). Errors read "yaml: line N: reason".
core::Result<std::vector<YAML::Node>> LoadYamlDocuments(std::string_view text);

// The first document of a YAML text, or nothing when it holds none. What
// follows the first document is not read.
core::Result<std::optional<YAML::Node>> LoadFirstYamlDocument(std::string_view text);

}  // namespace velquarin::codec
