#include "sdk/service/auth/token_set.hpp"

#include "core/codec/codec.hpp"

namespace velquarin::service::auth {

bool TokenSet::IsValid(const core::Time& now) const { return !AccessToken.empty() && !Expiry.Before(now); }

YAML::Node ToYaml(const TokenSet& tokens) {
  // A record of texts and a time always encodes.
  return YAML::Load(codec::EncodeYaml(tokens).value());
}

core::Result<TokenSet> TokenSetFromYaml(const YAML::Node& node) {
  TokenSet tokens;
  // The scalar is not shown, unlike in other type errors: it may be a token.
  if (node.IsScalar()) {
    return core::Failf("yaml: unmarshal errors:\n  line {}: cannot unmarshal !!str into auth.TokenSet",
                       node.Mark().line + 1);
  }
  if (auto decoded = codec::DecodeYamlNode(node, tokens); !decoded) return std::unexpected(decoded.error());
  return tokens;
}

}  // namespace velquarin::service::auth
