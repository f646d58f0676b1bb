#pragma once
// libcurl, loaded on the first request instead of at start-up. Linking it
// maps some thirty libraries (TLS, HTTP/2, SSH, LDAP, Kerberos...) and runs
// their initialisers in every run, also in those that send nothing
// (--version, --help, completion), where that is most of the run time.

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::http {

// The libcurl functions the transport calls, with libcurl's own signatures.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_global_cleanup) global_cleanup;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  // The release, as curl_version_info numbers it (0x075801 for 7.88.1).
  unsigned version = 0;
};

// What libcurl of `version` is given for a proxy's user name or password to
// send `text`: releases before 8.8.0 decode %-escapes in them, later ones take
// them as they are.
std::string ProxyCredential(std::string_view text, unsigned version);

// The library, loaded once for the process and never unloaded, or why it
// could not be loaded.
core::Result<const CurlLibrary*> LoadCurl();

}  // namespace velquarin::http
