#include "tavio/telemetry/transport.h"

#include <curl/curl.h>

#include <mutex>

namespace tavio::telemetry {
namespace {

constexpr long kConnectTimeoutMs = 5000;
constexpr long kPostTimeoutMs = 15000;

size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

int check_abort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

class CurlTransport final : public Transport {
 public:
  CurlTransport(Dsn dsn, std::string client_name)
      : url_(dsn.envelope_url()), auth_(dsn.auth_header(client_name)), client_(std::move(client_name)) {}

  PostAnswer post(const std::string& envelope) override {
    if (aborted_.load()) return {std::nullopt, "aborted"};
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return {std::nullopt, "curl_easy_init failed"};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-sentry-envelope");
    headers = curl_slist_append(headers, auth_.c_str());
    const std::string agent = "User-Agent: " + client_;
    headers = curl_slist_append(headers, agent.c_str());
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Loopback addresses (tests) never go through a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kPostTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, check_abort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &aborted_);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    PostAnswer answer;
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      answer.status = status;
    } else {
      answer.error = error[0] != '\0' ? error : curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return answer;
  }

  void abort() override { aborted_.store(true); }

 private:
  std::string url_;
  std::string auth_;
  std::string client_;
  std::atomic<bool> aborted_{false};
};

}  // namespace

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<Transport> make_curl_transport(Dsn dsn, std::string client_name) {
  return std::make_unique<CurlTransport>(std::move(dsn), std::move(client_name));
}

}  // namespace tavio::telemetry
