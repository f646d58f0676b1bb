/*
 * Loads every YAML document of a text with yaml-cpp and turns its parser errors into the codec's
 * syntax-error message, with the line counted from one.
 */
#include "core/codec/codec.hpp"

#include "core/codec/messages.hpp"

namespace velquarin::codec {

core::Result<std::vector<YAML::Node>> LoadYamlDocuments(std::string_view text) {
  try {
    return YAML::LoadAll(std::string(text));
  } catch (const YAML::ParserException& e) {
    return core::Fail(messages::YamlSyntaxError(e.mark.line + 1, e.msg));
  } catch (const YAML::Exception& e) {
    return core::Fail(messages::YamlSyntaxError(e.mark.line + 1, e.msg));
  }
}

}  // namespace velquarin::codec
