/*
 * Parses a connection type, makes an empty connection document, prints specifiers for messages,
 * and holds the two per-connector generator registries. A MySQL CDC specifier is turned into a
 * stream name, and a stream name is turned into a Snowflake table specifier. Each registry is a
 * function-local static built on its first call and shared after that.
 */
#include "v1alpha2/connection/msc/msc.hpp"

#include <fmt/format.h>

namespace velquarin::v1alpha2::connection::msc {

core::Result<ConnectionType> ConnectionTypeFromString(const std::string& text) {
  // On a match the text is returned unchanged as the type.
  if (text == ConnectionTypeSource || text == ConnectionTypeSink) return text;
  return core::Failf("invalid connection type [{}]. Must be 'source' or 'sink'", text);
}

PseudoConnection NewPseudoConnection() { return {.Version = 1, .Resource = "connection", .Spec = std::nullopt}; }

std::string SpecifierText(const std::map<std::string, std::string>& specifier) {
  // The std::map iterates keys in ascending order, so the text is the same on every run. An empty
  // map gives "map[]", and {"a":"1","b":"2"} gives "map[a:1 b:2]".
  std::string text = "map[";
  bool first = true;
  for (const auto& [key, value] : specifier) {
    if (!first) text += ' ';
    first = false;
    text += key + ":" + value;
  }
  return text + "]";
}

core::Result<std::string> MySqlCDCStreamNameGenerator::GenerateStreamName(
    const std::map<std::string, std::string>& specifier, const std::string& prefix) const {
  const auto database = specifier.find("database-name");
  const auto table = specifier.find("table-name");
  // Either key absent or empty fails, and the message shows the whole specifier.
  if (database == specifier.end() || database->second.empty() || table == specifier.end() || table->second.empty()) {
    return core::Failf(
        "external resource specifier does not contain required fields database-name and table-name for MySQL CDC: {}",
        SpecifierText(specifier));
  }
  // With database-name "shop", table-name "orders" and prefix "raw" the result is
  // "raw__shop__orders"; with no prefix it is "shop__orders".
  std::string name = database->second + "__" + table->second;
  return prefix.empty() ? name : prefix + "__" + name;
}

std::map<std::string, std::string> SnowflakeResourceSpecifierGenerator::GenerateResourceSpecifier(
    const std::string& streamName) const {
  // The stream name is used unchanged as the table value.
  return {{"snowflake.table", streamName}};
}

const std::map<std::string, std::shared_ptr<const StreamNameGenerator>>& StreamNameGeneratorByConnector() {
  // Only "mysql-cdc" has an entry, so a lookup for any other connector finds nothing.
  static const std::map<std::string, std::shared_ptr<const StreamNameGenerator>> registry = {
      {"mysql-cdc", std::make_shared<MySqlCDCStreamNameGenerator>()}};
  return registry;
}

const std::map<std::string, std::shared_ptr<const ExternalResourceSpecifierGenerator>>&
ResourceNameGeneratorByConnector() {
  // Only "snowflake" has an entry.
  static const std::map<std::string, std::shared_ptr<const ExternalResourceSpecifierGenerator>> registry = {
      {"snowflake", std::make_shared<SnowflakeResourceSpecifierGenerator>()}};
  return registry;
}

}  // namespace velquarin::v1alpha2::connection::msc
