#include <atomic>
#include <charconv>
#include <mutex>

#include "core/gotext.hpp"
#include "sdk/http/curl_library.hpp"
#include "sdk/http/transport.hpp"

namespace velquarin::http {
namespace {

// One multi handle for the whole process: it owns the connection cache and the
// parsed CA store, so the clients of one run share both. Transfers run one at
// a time under the lock. It comes into being with the first request, which
// also loads libcurl.
class SharedMulti {
 public:
  // The instance, made on the first call; an error when libcurl cannot be loaded.
  static core::Result<SharedMulti*> Get() {
    static const core::Result<SharedMulti*> instance = Make();
    return instance;
  }
  // The instance when a request has already made it, else nullptr.
  static SharedMulti* IfMade() { return made_.load(); }

  const CurlLibrary& curl() const { return curl_; }
  std::mutex& lock() { return lock_; }
  // Dropping the multi handle closes its cached connections; a new one follows.
  void Reset() {
    std::lock_guard guard(lock_);
    curl_.multi_cleanup(multi_);
    multi_ = curl_.multi_init();
  }
  CURLM* multi() const { return multi_; }

 private:
  static core::Result<SharedMulti*> Make() {
    auto curl = LoadCurl();
    if (!curl) return core::Fail(curl.error());
    static SharedMulti instance(**curl);
    made_ = &instance;
    return &instance;
  }
  explicit SharedMulti(const CurlLibrary& curl) : curl_(curl) {
    curl_.global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_.multi_init();
  }
  ~SharedMulti() {
    made_ = nullptr;
    curl_.multi_cleanup(multi_);
    curl_.global_cleanup();
  }
  static inline std::atomic<SharedMulti*> made_ = nullptr;
  const CurlLibrary& curl_;
  std::mutex lock_;
  CURLM* multi_ = nullptr;
};

struct Transfer {
  Response response;
  const Request* request = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->response.body.append(data, size * count);
  return size * count;
}

// Makes room for a body of the announced length at once, rather than
// growing it chunk by chunk; an implausible length is left to growth.
void ReserveBody(std::string& body, std::string_view content_length) {
  constexpr std::size_t kLargestReserved = std::size_t{64} << 20;
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(content_length.data(), content_length.data() + content_length.size(), length);
  if (ec == std::errc() && end == content_length.data() + content_length.size() && length <= kLargestReserved) {
    body.reserve(length);
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& response = static_cast<Transfer*>(user)->response;
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    response.header = Header();  // a new status line (interim answer, proxy) starts over
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    const std::string_view name = line.substr(0, colon);
    if (core::CanonicalHeaderKey(name) == "Content-Length") ReserveBody(response.body, value);
    response.header.Add(name, std::string(value));
  }
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<Transfer*>(user);
  return transfer->request->cancel && transfer->request->cancel->load() ? 1 : 0;
}

class CurlTransport {
 public:
  CurlTransport() = default;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;
  ~CurlTransport() {
    if (easy_ != nullptr) shared_->curl().easy_cleanup(easy_);
  }

  core::Result<Response> RoundTrip(Request& request) {
    if (shared_ == nullptr) {
      auto shared = SharedMulti::Get();
      if (!shared) return core::Fail(shared.error());
      shared_ = *shared;
    }
    const CurlLibrary& curl = shared_->curl();
    std::lock_guard guard(shared_->lock());
    if (easy_ == nullptr) easy_ = curl.easy_init();
    if (easy_ == nullptr) return core::Fail("curl: cannot create a transfer");
    curl.easy_reset(easy_);

    Transfer transfer;
    transfer.request = &request;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_slist* headers = BuildHeaders(request);

    curl.easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    curl.easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf);
    curl.easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl.easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody);
    curl.easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader);
    curl.easy_setopt(easy_, CURLOPT_HEADERDATA, &transfer);
    curl.easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl.easy_setopt(easy_, CURLOPT_XFERINFODATA, &transfer);
    curl.easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl.easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are the client's business
    curl.easy_setopt(easy_, CURLOPT_CA_CACHE_TIMEOUT, -1L);
    SetMethod(request);

    const CURLcode code = Perform();
    curl.slist_free_all(headers);
    if (code != CURLE_OK) {
      if (code == CURLE_ABORTED_BY_CALLBACK) return core::Fail("context canceled");
      return core::Fail(errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl.easy_strerror(code)));
    }
    long status = 0;
    curl.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
  }

 private:
  curl_slist* BuildHeaders(const Request& request) const {
    const CurlLibrary& curl = shared_->curl();
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.header.Fields()) {
      // "Name;" is how libcurl sends a header with an empty value.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      list = curl.slist_append(list, line.c_str());
    }
    // Suppress what libcurl would add on its own.
    for (const char* name : {"Accept", "Content-Type", "Expect"}) {
      if (!request.header.Has(name)) list = curl.slist_append(list, (std::string(name) + ":").c_str());
    }
    return list;
  }

  void SetMethod(const Request& request) {
    const CurlLibrary& curl = shared_->curl();
    const bool has_body =
        !request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    if (request.method == "HEAD") {
      curl.easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    } else if (has_body) {
      curl.easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl.easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
      if (request.method != "POST") curl.easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method != "GET") {
      curl.easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }

  CURLcode Perform() {
    const CurlLibrary& curl = shared_->curl();
    CURLM* multi = shared_->multi();
    curl.multi_add_handle(multi, easy_);
    CURLcode result = CURLE_OK;
    for (bool done = false; !done;) {
      int running = 0;
      if (curl.multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* msg = curl.multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
          result = msg->data.result;
          done = true;
        }
      }
      if (!done && running > 0) curl.multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl.multi_remove_handle(multi, easy_);
    return result;
  }

  SharedMulti* shared_ = nullptr;  // set by the first request
  CURL* easy_ = nullptr;
};

}  // namespace

void CloseIdleConnections() {
  // Before the first request there is nothing to close, and no reason to load libcurl.
  if (SharedMulti* shared = SharedMulti::IfMade()) shared->Reset();
}

Transport NewCurlTransport() {
  auto transport = std::make_shared<CurlTransport>();
  return [transport](Request& request) { return transport->RoundTrip(request); };
}

}  // namespace velquarin::http
