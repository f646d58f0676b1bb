#pragma once
// The platform's fixed host names, in one place so that a deployment changes
// one file. They stand under the reserved .example domain.

#include <string_view>

namespace velquarin::hosts {

inline constexpr std::string_view kServiceDomain = "velquarin.example";
// The account's control plane is "<account>." followed by one of these.
inline constexpr std::string_view kProdControlPlaneApiHost = "api.velquarin.example";
inline constexpr std::string_view kDevControlPlaneApiHost = "api.dev.velquarin.example";
inline constexpr std::string_view kProdAuthHost = "auth.velquarin.example";
inline constexpr std::string_view kDevAuthHost = "auth.dev.velquarin.example";
inline constexpr std::string_view kProdWebAppHost = "app.velquarin.example";
inline constexpr std::string_view kDevWebAppHost = "app.dev.velquarin.example";

}  // namespace velquarin::hosts
