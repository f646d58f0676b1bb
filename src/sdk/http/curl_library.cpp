/*
 * Opens libcurl at run time under its ABI-4 name, checks that its release is new enough and was
 * built with TLS, then resolves each function the transport calls into one static CurlLibrary.
 * LoadCurl runs Load only once per process, so every caller gets the same table or the same error.
 * ProxyCredential uses the release recorded at load to decide whether a proxy's user name or
 * password is percent-escaped before libcurl gets it.
 */
#include "sdk/http/curl_library.hpp"

#include <string>

#include <fmt/format.h>

#include "core/gotext.hpp"
#include "core/shared_library.hpp"

namespace velquarin::http {
namespace {

// The library name of libcurl's ABI 4, the one <curl/curl.h> describes.
constexpr const char* kSoname = "libcurl.so.4";
// The oldest release with every option the transport sets: CURLOPT_CA_CACHE_TIMEOUT
// came with 7.87.0, CURLOPT_PROTOCOLS_STR with 7.85.0, curl_multi_poll with 7.66.0.
constexpr unsigned kMinimumVersion = 0x075700;
// The first release that takes a proxy's user name and password as they are.
constexpr unsigned kVerbatimProxyCredentials = 0x080800;

// The release number holds the major in bits 16 to 23, the minor in bits 8 to 15 and the patch in
// bits 0 to 7, so 0x075700 reads as "7.87.0".
std::string VersionText(unsigned number) {
  return fmt::format("{}.{}.{}", (number >> 16) & 0xff, (number >> 8) & 0xff, number & 0xff);
}

// The release of the library, checked with its build before anything else of
// it is used.
core::Result<unsigned> CheckVersion(void* handle) {
  using VersionInfo = decltype(&::curl_version_info);
  // Only this one symbol is looked up before the version check, so a library that is too old fails
  // with a version message rather than with a list of absent functions.
  const auto version_info = reinterpret_cast<VersionInfo>(core::LookUpSymbol(handle, "curl_version_info"));
  if (version_info == nullptr) return core::Failf("curl: {} has no curl_version_info", kSoname);
  const curl_version_info_data* info = version_info(CURLVERSION_NOW);
  if (info == nullptr) return core::Failf("curl: {} gives no version", kSoname);
  // For example, 7.88.1 (0x075801) passes and 7.81.0 (0x075100) fails. The message prefers the
  // library's own version text and decodes the number only when that text is null.
  if (info->version_num < kMinimumVersion) {
    return core::Failf("curl: {} is version {}; {} or later is needed", kSoname,
                       info->version != nullptr ? info->version : VersionText(info->version_num),
                       VersionText(kMinimumVersion));
  }
  // Without the TLS feature bit, no https request could succeed.
  if ((info->features & CURL_VERSION_SSL) == 0) return core::Failf("curl: {} was built without TLS", kSoname);
  return info->version_num;
}

core::Result<const CurlLibrary*> Load() {
  auto opened = core::OpenSharedLibrary(kSoname);
  if (!opened) return std::unexpected(opened.error().Wrap("curl"));
  void* handle = *opened;
  const auto version = CheckVersion(handle);
  if (!version) return std::unexpected(version.error());
  // Static, so the returned pointer stays valid for the process.
  static CurlLibrary lib;
  lib.version = *version;
  // Passed to every ResolveSymbol call; any text left in it means some function did not resolve,
  // and the error reports it.
  std::string missing;
  core::ResolveSymbol(handle, "curl_global_init", lib.global_init, missing);
  core::ResolveSymbol(handle, "curl_global_cleanup", lib.global_cleanup, missing);
  core::ResolveSymbol(handle, "curl_multi_init", lib.multi_init, missing);
  core::ResolveSymbol(handle, "curl_multi_cleanup", lib.multi_cleanup, missing);
  core::ResolveSymbol(handle, "curl_multi_add_handle", lib.multi_add_handle, missing);
  core::ResolveSymbol(handle, "curl_multi_remove_handle", lib.multi_remove_handle, missing);
  core::ResolveSymbol(handle, "curl_multi_perform", lib.multi_perform, missing);
  core::ResolveSymbol(handle, "curl_multi_poll", lib.multi_poll, missing);
  core::ResolveSymbol(handle, "curl_multi_info_read", lib.multi_info_read, missing);
  core::ResolveSymbol(handle, "curl_easy_init", lib.easy_init, missing);
  core::ResolveSymbol(handle, "curl_easy_cleanup", lib.easy_cleanup, missing);
  core::ResolveSymbol(handle, "curl_easy_reset", lib.easy_reset, missing);
  core::ResolveSymbol(handle, "curl_easy_setopt", lib.easy_setopt, missing);
  core::ResolveSymbol(handle, "curl_easy_getinfo", lib.easy_getinfo, missing);
  core::ResolveSymbol(handle, "curl_easy_strerror", lib.easy_strerror, missing);
  core::ResolveSymbol(handle, "curl_slist_append", lib.slist_append, missing);
  core::ResolveSymbol(handle, "curl_slist_free_all", lib.slist_free_all, missing);
  if (!missing.empty()) return core::Failf("curl: {} has no {}", kSoname, missing);
  return &lib;
}

}  // namespace

// With 0x080700 (8.7.0) the text is percent-escaped, because those releases decode escapes. From
// 0x080800 on it is passed as it is.
std::string ProxyCredential(std::string_view text, unsigned version) {
  return version < kVerbatimProxyCredentials ? core::PercentEscape(text) : std::string(text);
}

core::Result<const CurlLibrary*> LoadCurl() {
  // A function-local static is initialised once, even under concurrent first calls. A failure is
  // kept too, so later calls never retry the load.
  static const core::Result<const CurlLibrary*> loaded = Load();
  return loaded;
}

}  // namespace velquarin::http
