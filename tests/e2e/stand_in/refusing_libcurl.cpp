// A libcurl.so.4 that hands every call to the real library, except that
// curl_easy_setopt refuses the option whose number VELQUARIN_STAND_IN_REFUSE
// holds, as a library built without it would.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace {

void* Real() {
  static void* const handle = dlopen(VELQUARIN_REAL_LIBCURL, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) std::abort();
  return handle;
}

template <class Function>
Function Find(const char* name) {
  void* const symbol = dlsym(Real(), name);
  if (symbol == nullptr) std::abort();
  return reinterpret_cast<Function>(symbol);
}

bool Refused(CURLoption option) {
  const char* refused = std::getenv("VELQUARIN_STAND_IN_REFUSE");
  return refused != nullptr && std::to_string(option) == refused;
}

}  // namespace

#define FORWARD(Result, name, params, args)                 \
  extern "C" Result name params {                           \
    static const auto real = Find<Result(*) params>(#name); \
    return real args;                                       \
  }

FORWARD(curl_version_info_data*, curl_version_info, (CURLversion v), (v))
FORWARD(CURLcode, curl_global_init, (long flags), (flags))
FORWARD(void, curl_global_cleanup, (void), ())
FORWARD(CURLM*, curl_multi_init, (void), ())
FORWARD(CURLMcode, curl_multi_cleanup, (CURLM * m), (m))
FORWARD(CURLMcode, curl_multi_add_handle, (CURLM * m, CURL* e), (m, e))
FORWARD(CURLMcode, curl_multi_remove_handle, (CURLM * m, CURL* e), (m, e))
FORWARD(CURLMcode, curl_multi_perform, (CURLM * m, int* running), (m, running))
FORWARD(CURLMcode, curl_multi_poll, (CURLM * m, struct curl_waitfd* fds, unsigned int n, int ms, int* ready),
        (m, fds, n, ms, ready))
FORWARD(CURLMsg*, curl_multi_info_read, (CURLM * m, int* left), (m, left))
FORWARD(CURL*, curl_easy_init, (void), ())
FORWARD(void, curl_easy_cleanup, (CURL * e), (e))
FORWARD(void, curl_easy_reset, (CURL * e), (e))
FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code))
FORWARD(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* text), (list, text))
FORWARD(void, curl_slist_free_all, (struct curl_slist * list), (list))

// Every option value is a long, a pointer or a curl_off_t: one 64-bit word
// passed the same way, so it is handed on as a pointer.
extern "C" CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
  static const auto real = Find<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
  va_list args;
  va_start(args, option);
  void* const value = va_arg(args, void*);
  va_end(args);
  if (Refused(option)) return CURLE_UNKNOWN_OPTION;
  return real(easy, option, value);
}

extern "C" CURLcode curl_easy_getinfo(CURL* easy, CURLINFO info, ...) {
  static const auto real = Find<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
  va_list args;
  va_start(args, info);
  void* const out = va_arg(args, void*);
  va_end(args);
  return real(easy, info, out);
}
