#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>

#include "core/codec/json_reader.hpp"
#include "core/gotext.hpp"
#include "sdk/http/curl_library.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/http/url.hpp"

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
    if (const CURLcode code = (*curl)->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      return core::Failf("curl: cannot initialise: {}", (*curl)->easy_strerror(code));
    }
    static SharedMulti instance(**curl);
    if (instance.multi_ == nullptr) return core::Fail("curl: cannot create a connection cache");
    made_ = &instance;
    return &instance;
  }
  explicit SharedMulti(const CurlLibrary& curl) : curl_(curl) { multi_ = curl_.multi_init(); }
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
  std::size_t limit = 0;  // bytes of headers and body accepted
  std::size_t used = 0;
  std::uint64_t sent = 0;  // of a streamed request body
  // Why a callback stopped the transfer. No exception may unwind through
  // libcurl's C frames, so the callbacks catch everything and report it here.
  std::optional<core::Error> failure;

  // False, with the failure set, when `size` more bytes are too many.
  bool Take(std::size_t size) {
    if (size > limit - used) {
      failure = core::Error(fmt::format("response larger than {} bytes", limit));
      return false;
    }
    used += size;
    return true;
  }
};

constexpr std::size_t kAbort = 0;  // any count other than the one given stops the transfer

size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    if (!transfer->Take(bytes)) return kAbort;
    transfer->response.body.append(data, bytes);
    return bytes;
  } catch (const std::bad_alloc&) {
    transfer->failure = core::Error("out of memory reading the response");
  } catch (const std::exception& e) {
    transfer->failure = core::Error(fmt::format("reading the response: {}", e.what()));
  }
  return kAbort;
}

size_t OnRead(char* buffer, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    auto n = transfer->request->body_stream->read(transfer->sent, std::span<char>(buffer, size * count));
    if (!n) {
      transfer->failure = n.error();
      return CURL_READFUNC_ABORT;
    }
    transfer->sent += *n;
    return *n;
  } catch (const std::bad_alloc&) {
    transfer->failure = core::Error("out of memory sending the request");
  } catch (const std::exception& e) {
    transfer->failure = core::Error(fmt::format("sending the request: {}", e.what()));
  }
  return CURL_READFUNC_ABORT;
}

// libcurl sends the body again from the start after a redirect or on a fresh
// connection.
int OnSeek(void* user, curl_off_t offset, int origin) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  transfer->sent = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// Makes room for a body of the announced length at once, rather than
// growing it chunk by chunk, with the padding the JSON reader needs behind it
// so that it reads the body in place; an implausible length is left to
// growth, and one beyond the limit ends the transfer before the body comes.
bool ReserveBody(Transfer& transfer, std::string_view content_length) {
  constexpr std::size_t kLargestReserved = std::size_t{64} << 20;
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(content_length.data(), content_length.data() + content_length.size(), length);
  if (ec != std::errc() || end != content_length.data() + content_length.size()) return true;
  if (length > transfer.limit - transfer.used) return transfer.Take(length);
  if (length <= kLargestReserved) transfer.response.body.reserve(length + codec::kJsonPadding);
  return true;
}

bool AddHeaderLine(Transfer& transfer, std::string_view line) {
  Response& response = transfer.response;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    response.header = Header();  // a new status line (interim answer, proxy) starts over
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    const std::string_view name = line.substr(0, colon);
    if (core::CanonicalHeaderKey(name) == "Content-Length" && !ReserveBody(transfer, value)) return false;
    response.header.Add(name, std::string(value));
  }
  return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    if (!transfer->Take(bytes)) return kAbort;
    return AddHeaderLine(*transfer, std::string_view(data, bytes)) ? bytes : kAbort;
  } catch (const std::bad_alloc&) {
    transfer->failure = core::Error("out of memory reading the response");
  } catch (const std::exception& e) {
    transfer->failure = core::Error(fmt::format("reading the response: {}", e.what()));
  }
  return kAbort;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  const auto* transfer = static_cast<Transfer*>(user);
  return transfer->request->cancel && transfer->request->cancel->load() ? 1 : 0;
}

class CurlTransport {
 public:
  explicit CurlTransport(CurlSettings settings) : settings_(std::move(settings)) {}
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;
  ~CurlTransport() {
    if (easy_ != nullptr) shared_->curl().easy_cleanup(easy_);
  }

  core::Result<Response> RoundTrip(Request& request) {
    // What goes out is checked here, after every wrapper has added its part.
    if (auto checked = CheckHeaders(request.header); !checked) return std::unexpected(checked.error());
    const auto target = Url::Parse(request.url);
    if (!target) return std::unexpected(target.error());
    auto proxy = settings_.Proxies.ProxyFor(*target);
    if (!proxy) return std::unexpected(proxy.error());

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
    transfer.limit = settings_.MaxResponseBytes;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, decltype(curl.slist_free_all)> headers(BuildHeaders(request), curl.slist_free_all);
    if (!headers) return core::Fail("curl: cannot build the request headers");

    Options options{curl, easy_};
    options.Set(CURLOPT_URL, "CURLOPT_URL", request.url.c_str());
    options.Set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
    options.Set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", errbuf);
    options.Set(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", headers.get());
    options.Set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", OnBody);
    options.Set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", &transfer);
    options.Set(CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION", OnHeader);
    options.Set(CURLOPT_HEADERDATA, "CURLOPT_HEADERDATA", &transfer);
    options.Set(CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", OnProgress);
    options.Set(CURLOPT_XFERINFODATA, "CURLOPT_XFERINFODATA", &transfer);
    options.Set(CURLOPT_NOPROGRESS, "CURLOPT_NOPROGRESS", 0L);
    options.Set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
    options.Set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L);  // redirects are the client's business
    options.Set(CURLOPT_CONNECTTIMEOUT_MS, "CURLOPT_CONNECTTIMEOUT_MS",
                static_cast<long>(settings_.ConnectTimeout.count()));
    // The proxy was chosen above; libcurl must not choose another from the environment.
    options.Set(CURLOPT_PROXY, "CURLOPT_PROXY", proxy->Url.c_str());
    options.Set(CURLOPT_NOPROXY, "CURLOPT_NOPROXY", "");
    if (proxy->HasUser) {
      options.Set(CURLOPT_PROXYUSERNAME, "CURLOPT_PROXYUSERNAME", ProxyCredential(proxy->User, curl.version).c_str());
      options.Set(CURLOPT_PROXYPASSWORD, "CURLOPT_PROXYPASSWORD",
                  ProxyCredential(proxy->Password, curl.version).c_str());
    }
    if (!settings_.CaFile.empty()) {
      options.Set(CURLOPT_CAINFO, "CURLOPT_CAINFO", settings_.CaFile.c_str());
      options.Set(CURLOPT_PROXY_CAINFO, "CURLOPT_PROXY_CAINFO", settings_.CaFile.c_str());
    }
    if (!settings_.CaDir.empty()) {
      options.Set(CURLOPT_CAPATH, "CURLOPT_CAPATH", settings_.CaDir.c_str());
      options.Set(CURLOPT_PROXY_CAPATH, "CURLOPT_PROXY_CAPATH", settings_.CaDir.c_str());
    }
    SetMethod(request, transfer, options);
    if (!options.status) return std::unexpected(options.status.error());
    // Without HTTP/2 in the library, HTTP/1.1 serves as well; the cache only saves time.
    curl.easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl.easy_setopt(easy_, CURLOPT_CA_CACHE_TIMEOUT, -1L);
    // A listing page arrives in one read instead of several 16 KB ones.
    curl.easy_setopt(easy_, CURLOPT_BUFFERSIZE, 64L * 1024);

    const CURLcode code = Perform();
    if (transfer.failure) return std::unexpected(*transfer.failure);
    if (code != CURLE_OK) {
      if (code == CURLE_ABORTED_BY_CALLBACK) return core::Fail(ErrCanceled);
      // libcurl quotes the URLs it was given; a password in one stays hidden.
      return core::Fail(HideUserInfo(errbuf[0] != '\0' ? std::string_view(errbuf) : curl.easy_strerror(code)));
    }
    long status = 0;
    curl.easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
  }

 private:
  // Sets options until the first one libcurl refuses, and keeps why.
  struct Options {
    const CurlLibrary& curl;
    CURL* easy;
    core::Status status = core::Ok();

    template <class Value>
    void Set(CURLoption option, std::string_view name, Value value) {
      if (!status) return;
      if (const CURLcode code = curl.easy_setopt(easy, option, value); code != CURLE_OK) {
        status = core::Failf("curl: cannot set {}: {}", name, curl.easy_strerror(code));
      }
    }
  };

  curl_slist* BuildHeaders(const Request& request) const {
    const CurlLibrary& curl = shared_->curl();
    curl_slist* list = nullptr;
    auto append = [&](const std::string& line) {
      curl_slist* grown = curl.slist_append(list, line.c_str());
      if (grown == nullptr) {
        curl.slist_free_all(list);
        list = nullptr;
        return false;
      }
      list = grown;
      return true;
    };
    for (const auto& [name, value] : request.header.Fields()) {
      // "Name;" is how libcurl sends a header with an empty value.
      if (!append(value.empty() ? name + ";" : name + ": " + value)) return nullptr;
    }
    // Suppress what libcurl would add on its own.
    for (const char* name : {"Accept", "Content-Type", "Expect"}) {
      if (!request.header.Has(name) && !append(std::string(name) + ":")) return nullptr;
    }
    return list;
  }

  void SetMethod(const Request& request, Transfer& transfer, Options& options) {
    const bool has_body =
        !request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    if (request.method == "HEAD") {
      options.Set(CURLOPT_NOBODY, "CURLOPT_NOBODY", 1L);
    } else if (request.body_stream) {
      options.Set(CURLOPT_POST, "CURLOPT_POST", 1L);
      options.Set(CURLOPT_POSTFIELDSIZE_LARGE, "CURLOPT_POSTFIELDSIZE_LARGE",
                  static_cast<curl_off_t>(request.body_stream->size));
      options.Set(CURLOPT_READFUNCTION, "CURLOPT_READFUNCTION", OnRead);
      options.Set(CURLOPT_READDATA, "CURLOPT_READDATA", &transfer);
      options.Set(CURLOPT_SEEKFUNCTION, "CURLOPT_SEEKFUNCTION", OnSeek);
      options.Set(CURLOPT_SEEKDATA, "CURLOPT_SEEKDATA", &transfer);
      if (request.method != "POST") options.Set(CURLOPT_CUSTOMREQUEST, "CURLOPT_CUSTOMREQUEST", request.method.c_str());
    } else if (has_body) {
      options.Set(CURLOPT_POSTFIELDSIZE_LARGE, "CURLOPT_POSTFIELDSIZE_LARGE",
                  static_cast<curl_off_t>(request.body.size()));
      options.Set(CURLOPT_POSTFIELDS, "CURLOPT_POSTFIELDS", request.body.data());
      if (request.method != "POST") options.Set(CURLOPT_CUSTOMREQUEST, "CURLOPT_CUSTOMREQUEST", request.method.c_str());
    } else if (request.method != "GET") {
      options.Set(CURLOPT_CUSTOMREQUEST, "CURLOPT_CUSTOMREQUEST", request.method.c_str());
    }
  }

  CURLcode Perform() {
    const CurlLibrary& curl = shared_->curl();
    CURLM* multi = shared_->multi();
    if (multi == nullptr || curl.multi_add_handle(multi, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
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

  CurlSettings settings_;
  SharedMulti* shared_ = nullptr;  // set by the first request
  CURL* easy_ = nullptr;
};

}  // namespace

void CloseIdleConnections() {
  // Before the first request there is nothing to close, and no reason to load libcurl.
  if (SharedMulti* shared = SharedMulti::IfMade()) shared->Reset();
}

CurlSettings CurlSettingsFrom(const core::EnvironmentLookup& lookup) {
  CurlSettings settings;
  settings.Proxies = ProxySelector(ProxyEnvironmentFrom(lookup));
  settings.CaFile = lookup("SSL_CERT_FILE").value_or("");
  settings.CaDir = lookup("SSL_CERT_DIR").value_or("");
  return settings;
}

Transport NewCurlTransport(CurlSettings settings) {
  auto transport = std::make_shared<CurlTransport>(std::move(settings));
  return [transport](Request& request) { return transport->RoundTrip(request); };
}

Transport NewCurlTransport() { return NewCurlTransport(CurlSettings{}); }

}  // namespace velquarin::http
