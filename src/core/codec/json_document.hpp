#pragma once
// Documents that users write in JSON rather than YAML. JSON is YAML but for
// one limit: YAML reads an implicit key (a JSON object's "key":) only within
// one line and 1024 characters, which a JSON key may exceed. A text that is a
// JSON object is therefore handed to the YAML reader with every key made
// explicit ("? "), which lifts the limit and changes nothing else: the values,
// and the lines that errors name, are those the YAML reader gives for the
// text itself.

#include <optional>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "core/error.hpp"

namespace velquarin::codec {

// The text with every object key made explicit, when it is a JSON object (its
// first non-blank byte is '{' and the whole text is valid JSON); else nothing.
std::optional<std::string> ExplicitJsonKeys(std::string_view text);

// The first document of a YAML or JSON text, as LoadFirstYamlDocument reads
// it, a JSON object with its keys made explicit.
core::Result<std::optional<YAML::Node>> LoadFirstDocument(std::string_view text);

}  // namespace velquarin::codec
