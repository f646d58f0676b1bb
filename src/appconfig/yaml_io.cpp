#include "appconfig/yaml_io.hpp"

#include <iterator>

#include <yaml-cpp/yaml.h>

#include "appconfig/yaml_text.hpp"
#include "core/codec/yaml_emit.hpp"
#include "util/fs/atomic.hpp"

namespace velquarin::appconfig {
namespace {

using codec::YamlOut;

void DecodeProfile(YamlDecoder& d, const YAML::Node& node, Profile& profile) {
  if (!d.IsMapping(node, "appconfig.Profile")) return;
  for (const auto& entry : node) {
    const std::string key = YamlDecoder::Key(entry.first);
    const YAML::Node& value = entry.second;
    if (key == "account") {
      d.Text(value, profile.Account);
    } else if (key == "base-url") {
      d.Text(value, profile.BaseUrl);
    } else if (key == "data-plane-base-url") {
      d.Text(value, profile.DataPlaneBaseUrl);
    } else if (key == "allow-insecure") {
      d.Bool(value, profile.AllowInsecure);
    } else if (key == "info") {
      if (value.IsNull()) profile.Info.clear();
      if (!d.IsMapping(value, "map[string]interface {}")) continue;
      for (const auto& item : value) profile.Info[YamlDecoder::Key(item.first)] = YAML::Clone(item.second);
    }
  }
}

void DecodeProfiles(YamlDecoder& d, const YAML::Node& node, std::map<std::string, ProfilePtr>& profiles) {
  if (node.IsNull()) profiles.clear();
  if (!d.IsMapping(node, "map[string]*appconfig.Profile")) return;
  for (const auto& entry : node) {
    ProfilePtr& profile = profiles[YamlDecoder::Key(entry.first)];
    if (entry.second.IsNull()) {
      profile = nullptr;
      continue;
    }
    if (!profile) profile = std::make_shared<Profile>();
    DecodeProfile(d, entry.second, *profile);
  }
}

// A token set, or nullptr for a null value.
TokenSetPtr DecodeTokenSet(YamlDecoder& d, const YAML::Node& node) {
  if (node.IsNull()) return nullptr;
  auto tokens = service::auth::TokenSetFromYaml(node);
  if (!tokens) {
    d.Fail(tokens.error());
    return nullptr;
  }
  return std::make_shared<service::auth::TokenSet>(std::move(*tokens));
}

// Every entry of the first document's top-level mapping; an empty document
// is an error unless allowed.
template <class OnEntry>
core::Status DecodeDocument(std::string_view bytes, std::string_view type, bool allow_empty, OnEntry on_entry) {
  auto root = LoadFirstDocument(bytes);
  if (!root) return std::unexpected(root.error());
  if (root->IsNull()) return allow_empty ? core::Ok() : core::Fail("EOF");
  YamlDecoder d;
  if (d.IsMapping(*root, type)) {
    for (const auto& entry : *root) on_entry(d, YamlDecoder::Key(entry.first), entry.second);
  }
  return d.Finish();
}

YamlOut ProfileOut(const ProfilePtr& profile) {
  if (!profile) return YamlOut::Null();
  YamlOut out = YamlOut::Mapping();
  out.entries.emplace_back("account", YamlOut::Text(profile->Account));
  if (!profile->BaseUrl.empty()) out.entries.emplace_back("base-url", YamlOut::Text(profile->BaseUrl));
  if (!profile->DataPlaneBaseUrl.empty()) {
    out.entries.emplace_back("data-plane-base-url", YamlOut::Text(profile->DataPlaneBaseUrl));
  }
  if (profile->AllowInsecure) out.entries.emplace_back("allow-insecure", YamlOut::Plain("true"));
  if (!profile->Info.empty()) {
    YAML::Node info(YAML::NodeType::Map);
    for (const auto& [key, value] : profile->Info) info[key] = value;
    out.entries.emplace_back("info", NodeOut(info, true));
  }
  return out;
}

}  // namespace

core::Result<std::string> ReadToEnd(std::istream& in) {
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return core::Fail("read error");
  return bytes;
}

core::Status DecodeConfigYaml(std::string_view bytes, Config& config) {
  return DecodeDocument(bytes, "appconfig.Config", true,
                        [&config](YamlDecoder& d, const std::string& key, const YAML::Node& value) {
                          if (key == "version") {
                            d.Text(value, config.Version);
                          } else if (key == "active-profile") {
                            d.Text(value, config.ProfileName);
                          } else if (key == "profiles") {
                            DecodeProfiles(d, value, config.Profiles);
                          }
                        });
}

core::Result<std::string> EncodeConfigYaml(const Config& config) {
  YamlOut profiles = YamlOut::Mapping();
  for (const auto& [name, profile] : config.Profiles) profiles.entries.emplace_back(name, ProfileOut(profile));
  SortKeys(profiles);
  YamlOut root = YamlOut::Mapping();
  root.entries.emplace_back("version", YamlOut::Text(config.Version));
  root.entries.emplace_back("active-profile", YamlOut::Text(config.ProfileName));
  root.entries.emplace_back("profiles", std::move(profiles));
  return codec::EmitYaml(root);
}

core::Status WriteConfigFile(const Config& config, util::fs::FileSystem& fs) {
  auto encoded = EncodeConfigYaml(config);
  if (!encoded) return std::unexpected(encoded.error());
  return util::fs::WriteFileAtomic(fs, config.FilePath, *encoded, util::fs::PermOr(fs, config.FilePath, 0600));
}

core::Status DecodeAuthYaml(std::string_view bytes, Auth& auth) {
  return DecodeDocument(bytes, "appconfig.Auth", false,
                        [&auth](YamlDecoder& d, const std::string& key, const YAML::Node& value) {
                          if (key == "version") {
                            d.Text(value, auth.Version);
                          } else if (key == "tokens") {
                            if (value.IsNull()) auth.Tokens.clear();
                            if (!d.IsMapping(value, "map[string]*auth.TokenSet")) return;
                            for (const auto& entry : value) {
                              auth.Tokens[YamlDecoder::Key(entry.first)] = DecodeTokenSet(d, entry.second);
                            }
                          }
                        });
}

core::Status DecodeAuthV0Yaml(std::string_view bytes, AuthV0& auth) {
  return DecodeDocument(bytes, "appconfig.AuthV0", false,
                        [&auth](YamlDecoder& d, const std::string& key, const YAML::Node& value) {
                          if (key == "version") {
                            d.Text(value, auth.Version);
                          } else if (key == "token-set") {
                            auth.TokenSet = DecodeTokenSet(d, value);
                          }
                        });
}

core::Result<std::string> EncodeAuthYaml(const Auth& auth) {
  YamlOut tokens = YamlOut::Mapping();
  for (const auto& [name, set] : auth.Tokens) {
    tokens.entries.emplace_back(name, set ? NodeOut(service::auth::ToYaml(*set), false) : YamlOut::Null());
  }
  SortKeys(tokens);
  YamlOut root = YamlOut::Mapping();
  if (!auth.Version.empty()) root.entries.emplace_back("version", YamlOut::Text(auth.Version));
  root.entries.emplace_back("tokens", std::move(tokens));
  return codec::EmitYaml(root);
}

}  // namespace velquarin::appconfig
