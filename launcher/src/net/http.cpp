#include "net/http.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <list>
#include <mutex>
#include <span>
#include <string_view>

#include "net/url.h"

namespace dorva {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long kConnectTimeoutMs = 8000;
constexpr std::size_t kIdlePerHost = 8;
constexpr std::size_t kIdleInAll = 100;
constexpr int kMaxRedirects = 5;
constexpr std::size_t kRedirectBodyLimit = 64 * 1024;
constexpr char kUserAgent[] = "dorvantelm-launcher";

void init_curl_once() {
  // curl_global_init is not safe to race with itself; a function-local static runs it once.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)result;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// "scheme://host:port" of a URL, the key under which its idle connections are kept; empty when
// the URL does not parse (the transfer then fails with curl's own description).
std::string origin_of(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed)
    return {};
  std::string origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = std::string(scheme) + "://" + host + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

std::string describe_wait(milliseconds wait) {
  if (wait.count() % 1000 == 0)
    return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// An easy handle with a multi handle of its own. The multi handle's connection cache holds the
// one connection that this pair keeps open between requests.
struct CurlPair {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();

  CurlPair() {
    if (multi)
      curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
  }
  ~CurlPair() {
    if (multi)
      curl_multi_cleanup(multi);
    if (easy)
      curl_easy_cleanup(easy);
  }
  CurlPair(const CurlPair&) = delete;
  CurlPair& operator=(const CurlPair&) = delete;
  bool usable() const { return easy && multi; }
};

}  // namespace

namespace detail {

// What an agent shares with the answers it gave out: its options and its idle connections.
struct HttpAgentCore {
  AgentOptions options;
  std::vector<X509*> extra_roots;
  std::string extra_roots_error;

  std::mutex mutex;
  std::list<std::pair<std::string, std::unique_ptr<CurlPair>>> idle;  // oldest first

  explicit HttpAgentCore(AgentOptions agent_options) : options(std::move(agent_options)) {
    if (!options.extra_ca_file.empty())
      load_extra_roots();
  }

  ~HttpAgentCore() {
    for (X509* cert : extra_roots)
      X509_free(cert);
  }

  void load_extra_roots() {
    BIO* file = BIO_new_file(options.extra_ca_file.c_str(), "r");
    if (!file) {
      extra_roots_error = "cannot read the certificate file " + options.extra_ca_file;
      ERR_clear_error();
      return;
    }
    while (X509* cert = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
      extra_roots.push_back(cert);
    }
    BIO_free(file);
    ERR_clear_error();
    if (extra_roots.empty()) {
      extra_roots_error = "no certificate in " + options.extra_ca_file;
    }
  }

  // The newest idle pair for `origin`, or a fresh one.
  std::unique_ptr<CurlPair> take(const std::string& origin) {
    {
      std::lock_guard lock(mutex);
      for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
        if (it->first == origin) {
          std::unique_ptr<CurlPair> pair = std::move(it->second);
          idle.erase(std::next(it).base());
          return pair;
        }
      }
    }
    return std::make_unique<CurlPair>();
  }

  void give_back(std::string origin, std::unique_ptr<CurlPair> pair) {
    std::vector<std::unique_ptr<CurlPair>> closed;  // closed outside the lock
    {
      std::lock_guard lock(mutex);
      const auto same = std::ranges::count(idle, origin, &decltype(idle)::value_type::first);
      if (static_cast<std::size_t>(same) >= kIdlePerHost) {
        auto oldest = std::ranges::find(idle, origin, &decltype(idle)::value_type::first);
        closed.push_back(std::move(oldest->second));
        idle.erase(oldest);
      }
      idle.emplace_back(std::move(origin), std::move(pair));
      if (idle.size() > kIdleInAll) {
        closed.push_back(std::move(idle.front().second));
        idle.pop_front();
      }
    }
  }
};

}  // namespace detail

namespace {

using detail::HttpAgentCore;

// One request on the wire, from sending it to the end of its answer's body.
class Transfer {
 public:
  Transfer(std::shared_ptr<HttpAgentCore> core, const HttpRequest& request)
      : core_(std::move(core)),
        method_(request.method),
        url_(escape_url(request.url)),
        body_(request.body),
        origin_(origin_of(url_)),
        pair_(core_->take(origin_)) {
    for (const auto& [name, value] : request.headers) {
      append_header(name + ": " + value);
    }
    // Small bodies go out at once instead of waiting for "100 Continue".
    append_header("Expect:");
  }

  ~Transfer() {
    release();
    curl_slist_free_all(headers_);
  }

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  const std::string& url() const { return url_; }
  std::uint16_t status() const { return status_; }

  // Sends the request and drives the transfer until the status and headers are in.
  std::expected<void, TransportFailure> start() {
    if (!pair_->usable() || !headers_ok_)
      return failure("could not set up the transfer");
    if (!core_->extra_roots_error.empty())
      return failure(core_->extra_roots_error);
    configure();
    if (curl_multi_add_handle(pair_->multi, pair_->easy) != CURLM_OK) {
      return failure("could not start the transfer");
    }
    added_ = true;
    switch (drive([this] { return headers_done_; })) {
      case Drive::Ready:
        return {};
      case Drive::TimedOut:
        return failure(timeout_cause());
      case Drive::Finished:
        break;
    }
    if (result_ != CURLE_OK)
      return failure(cause(result_));
    return failure("the server closed the connection without an answer");
  }

  // The absolute target of a redirect answer, or empty.
  std::string redirect_url() const {
    char* target = nullptr;
    if (curl_easy_getinfo(pair_->easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target) {
      return {};
    }
    return target;
  }

  std::expected<std::size_t, ReadError> read(std::span<char> buffer) {
    if (carry_offset_ < carry_.size()) {
      const std::size_t n = std::min(buffer.size(), carry_.size() - carry_offset_);
      std::memcpy(buffer.data(), carry_.data() + carry_offset_, n);
      carry_offset_ += n;
      if (carry_offset_ == carry_.size()) {
        carry_.clear();
        carry_offset_ = 0;
      }
      return n;
    }
    if (finished_) {
      release();
      return end_of_body();
    }
    if (buffer.empty())
      return 0;

    target_ = buffer;
    delivered_ = 0;
    last_activity_ = Clock::now();
    if (paused_) {
      paused_ = false;
      // Hands over what curl held back while paused, through on_write, before returning.
      if (CURLcode resumed = curl_easy_pause(pair_->easy, CURLPAUSE_CONT); resumed != CURLE_OK) {
        finish(resumed);
      }
    }
    const Drive outcome = drive([this] { return delivered_ > 0; });
    target_ = {};
    if (delivered_ > 0)
      return delivered_;
    if (outcome == Drive::TimedOut) {
      return std::unexpected(ReadError{url_ + ": " + timeout_cause(), true});
    }
    // The whole answer is in: its connection can serve the next request at once, even while
    // the caller still holds this body.
    release();
    return end_of_body();
  }

  // Reads a redirect's body to its end so that the connection can serve the next hop; a large
  // one is dropped instead, which closes the connection.
  void discard_body() {
    char scratch[16384];
    std::size_t total = 0;
    while (total <= kRedirectBodyLimit) {
      auto n = read(scratch);
      if (!n || *n == 0)
        return;
      total += *n;
    }
  }

 private:
  enum class Drive { Ready, Finished, TimedOut };

  // Hands the pair back to the agent: for reuse after a complete answer, else (mid-transfer,
  // after a failure) its connection is closed first.
  void release() {
    if (!pair_)
      return;
    if (added_) {
      curl_multi_remove_handle(pair_->multi, pair_->easy);
      added_ = false;
    }
    const bool reusable = finished_ && result_ == CURLE_OK && !origin_.empty();
    curl_easy_reset(pair_->easy);
    if (reusable)
      core_->give_back(std::move(origin_), std::move(pair_));
    pair_.reset();
  }

  void append_header(const std::string& line) {
    curl_slist* grown = curl_slist_append(headers_, line.c_str());
    if (grown) {
      headers_ = grown;
    } else {
      headers_ok_ = false;
    }
  }

  void configure() {
    CURL* easy = pair_->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    // Never a proxy, whatever the environment says.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         static_cast<long>(CURL_SSLVERSION_MAX_DEFAULT));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!core_->extra_roots.empty()) {
      curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::on_ssl_ctx);
      curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, core_.get());
      // The cached root store would be shared with contexts that did not get the extra roots.
      curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    // Redirects are followed by HttpAgent::send, so that no header slips through to the next hop.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_);
    if (method_ == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      if (method_ != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_.c_str());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.data());
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::on_prereq);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  }

  // Runs the transfer until `done()` holds, the transfer ends, or the server has sent nothing
  // for the read time-out while the connection is open (the connect time-out is curl's).
  template <class Done>
  Drive drive(Done done) {
    const milliseconds read_timeout = core_->options.read_timeout;
    while (true) {
      if (done())
        return Drive::Ready;
      if (finished_)
        return Drive::Finished;
      int running = 0;
      if (curl_multi_perform(pair_->multi, &running) != CURLM_OK) {
        finish(CURLE_OUT_OF_MEMORY);
        continue;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(pair_->multi, &queued)) {
        if (message->msg == CURLMSG_DONE)
          finish(message->data.result);
      }
      if (done())
        return Drive::Ready;
      if (finished_)
        return Drive::Finished;
      milliseconds wait{1000};
      if (connected_) {
        const auto quiet = Clock::now() - last_activity_;
        if (quiet >= read_timeout)
          return Drive::TimedOut;
        wait = std::min(wait, std::chrono::ceil<milliseconds>(read_timeout - quiet));
      }
      curl_multi_poll(pair_->multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
  }

  void finish(CURLcode result) {
    if (finished_)
      return;
    finished_ = true;
    result_ = result;
    if (added_) {
      curl_multi_remove_handle(pair_->multi, pair_->easy);
      added_ = false;
    }
  }

  std::expected<std::size_t, ReadError> end_of_body() const {
    if (result_ == CURLE_OK)
      return 0;
    return std::unexpected(
        ReadError{url_ + ": " + cause(result_), result_ == CURLE_OPERATION_TIMEDOUT});
  }

  std::unexpected<TransportFailure> failure(std::string_view cause) const {
    return std::unexpected(TransportFailure{url_ + ": " + std::string(cause)});
  }

  std::string timeout_cause() const {
    return std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) + " (no data received for " +
           describe_wait(core_->options.read_timeout) + ")";
  }

  // curl's detailed message when it has one, with the kind of failure in front unless the
  // message already names it.
  std::string cause(CURLcode code) const {
    const std::string kind = curl_easy_strerror(code);
    std::string detail(error_buffer_);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
      detail.pop_back();
    if (detail.empty() || detail == kind)
      return kind;
    if (detail.find(kind) != std::string::npos)
      return detail;
    return kind + ": " + detail;
  }

  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::size_t room = self->target_.size() - self->delivered_;
    if (room == 0) {
      // The caller is not reading: curl keeps this chunk and stops reading the socket.
      self->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    const std::size_t direct = std::min(n, room);
    std::memcpy(self->target_.data() + self->delivered_, data, direct);
    self->delivered_ += direct;
    try {
      self->carry_.append(data + direct, n - direct);
    } catch (...) {
      return 0;  // fails the transfer
    }
    self->last_activity_ = Clock::now();
    return n;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* self = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    self->last_activity_ = Clock::now();
    if (line.starts_with("HTTP/")) {
      // A new header block: an interim "1xx" answer, or the final one.
      const std::size_t space = line.find(' ');
      unsigned code = 0;
      if (space != std::string_view::npos) {
        std::from_chars(line.data() + space + 1, line.data() + line.size(), code);
      }
      self->status_ = static_cast<std::uint16_t>(std::min(code, 65535u));
      self->headers_done_ = false;
    } else if (line == "\r\n" || line == "\n") {
      if (self->status_ >= 200)
        self->headers_done_ = true;
    }
    return n;
  }

  static int on_prereq(void* user, char*, char*, int, int) {
    auto* self = static_cast<Transfer*>(user);
    self->connected_ = true;
    self->last_activity_ = Clock::now();
    return CURL_PREREQFUNC_OK;
  }

  static CURLcode on_ssl_ctx(CURL*, void* ssl_ctx, void* user) {
    auto* core = static_cast<HttpAgentCore*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    for (X509* cert : core->extra_roots)
      X509_STORE_add_cert(store, cert);
    ERR_clear_error();  // a certificate already in the store is not a fault
    return CURLE_OK;
  }

  std::shared_ptr<HttpAgentCore> core_;
  std::string method_;
  std::string url_;
  std::string body_;
  std::string origin_;
  std::unique_ptr<CurlPair> pair_;
  curl_slist* headers_ = nullptr;
  bool headers_ok_ = true;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  bool added_ = false;
  bool connected_ = false;
  bool headers_done_ = false;
  bool finished_ = false;
  bool paused_ = false;
  CURLcode result_ = CURLE_OK;
  std::uint16_t status_ = 0;
  Clock::time_point last_activity_ = Clock::now();

  // The caller's buffer while a read drives the transfer, and what curl handed in beyond it.
  std::span<char> target_;
  std::size_t delivered_ = 0;
  std::string carry_;
  std::size_t carry_offset_ = 0;
};

class AnswerBody final : public ByteSource {
 public:
  explicit AnswerBody(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
  std::expected<std::size_t, ReadError> read(std::span<char> buffer) override {
    return transfer_->read(buffer);
  }

 private:
  std::unique_ptr<Transfer> transfer_;
};

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request for the next hop of a redirect: never with "Authorization"; a 303, and a 301 or
// 302 after a POST, turn into a GET without body.
HttpRequest redirected(HttpRequest request, std::uint16_t status, std::string location) {
  const bool to_get =
      status == 303 || ((status == 301 || status == 302) && request.method == "POST");
  std::erase_if(request.headers, [to_get](const auto& header) {
    if (equals_ignoring_case(header.first, "Authorization"))
      return true;
    return to_get && (equals_ignoring_case(header.first, "Content-Type") ||
                      equals_ignoring_case(header.first, "Content-Length"));
  });
  if (to_get) {
    request.method = "GET";
    request.body.clear();
  }
  request.url = std::move(location);
  return request;
}

}  // namespace

HttpAgent::HttpAgent(AgentOptions options) {
  init_curl_once();
  core_ = std::make_shared<HttpAgentCore>(std::move(options));
}

HttpAgent::~HttpAgent() = default;

std::expected<HttpAnswer, HttpFailure> HttpAgent::send(const HttpRequest& request) {
  HttpRequest hop = request;
  for (int redirects = 0;; ++redirects) {
    auto transfer = std::make_unique<Transfer>(core_, hop);
    if (auto started = transfer->start(); !started) {
      return std::unexpected(HttpFailure(std::move(started.error())));
    }
    const std::uint16_t status = transfer->status();
    if (is_redirect(status)) {
      if (std::string location = transfer->redirect_url(); !location.empty()) {
        if (redirects == kMaxRedirects) {
          return std::unexpected(
              HttpFailure(TransportFailure{hop.url + ": Number of redirects hit maximum amount (" +
                                           std::to_string(kMaxRedirects) + " followed)"}));
        }
        transfer->discard_body();
        transfer.reset();
        hop = redirected(std::move(hop), status, std::move(location));
        continue;
      }
    }
    auto body = std::make_unique<AnswerBody>(std::move(transfer));
    if (status >= 400)
      return std::unexpected(HttpFailure(StatusFailure{status, std::move(body)}));
    return HttpAnswer{status, std::move(body)};
  }
}

}  // namespace dorva
