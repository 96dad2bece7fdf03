#pragma once
// A tiny HTTP server on 127.0.0.1 for tests of the crash-report client: it answers every
// request with one status (200 unless told otherwise) and keeps what it was sent.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavio::telemetry::testing {

struct HttpRequest {
  std::string method;
  std::string target;                         // "/api/1/envelope/"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(int status = 200);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "http://{key}@127.0.0.1:{port}/{project}"
  std::string dsn(const std::string& key = "0123456789abcdef0123456789abcdef", const std::string& project = "42") const;
  void set_status(int status);

  std::vector<HttpRequest> requests() const;
  // Waits until at least `count` requests arrived; false when the time ran out.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<HttpRequest> requests_;
  int status_;
  std::thread thread_;
};

}  // namespace tavio::telemetry::testing
