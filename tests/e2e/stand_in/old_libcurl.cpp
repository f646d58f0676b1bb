// A libcurl.so.4 that says it is a release older than the program needs; the
// program must refuse it by name before it calls anything else of it.

#include <curl/curl.h>

extern "C" curl_version_info_data* curl_version_info(CURLversion) {
  static curl_version_info_data info = [] {
    curl_version_info_data data{};
    data.age = CURLVERSION_NOW;
    data.version = "7.68.0";
    data.version_num = 0x074400;
    data.features = CURL_VERSION_SSL;
    return data;
  }();
  return &info;
}
