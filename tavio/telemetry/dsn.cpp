/*
 * Parses a crash-report address into a Dsn and builds the posting URL and authentication header
 * from it. parse_dsn cuts the text left to right into scheme, user key, authority and path,
 * checking each piece against a character set. It takes plain http only for a loopback host. The
 * path's last segment must be the decimal project id, and what comes before it is kept as the path
 * prefix that envelope_url puts back.
 */
#include "tavio/telemetry/dsn.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavio::telemetry {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_key_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool is_host_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
}

bool is_path_char(char c) { return is_host_char(c) || c == '/' || c == '_' || c == '~'; }

// 127.0.0.0/8, ::1 or the name localhost.
bool is_loopback(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  size_t start = 0;
  while (start <= host.size()) {
    size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) dot = host.size();
    const std::string_view part = host.substr(start, dot - start);
    // Digits are checked first and limited to three, so std::stoi never sees a non-number or
    // overflows.
    if (!all_digits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

std::optional<Dsn> parse_dsn(std::string_view text) {
  Dsn dsn;
  const size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  dsn.scheme = std::string(text.substr(0, scheme_end));
  if (dsn.scheme != "https" && dsn.scheme != "http") return std::nullopt;
  std::string_view rest = text.substr(scheme_end + 3);

  // The user part runs up to the first '@'. An optional ":secret" after the key is checked for
  // allowed characters and then dropped.
  const size_t at = rest.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view user = rest.substr(0, at);
  rest = rest.substr(at + 1);
  if (const size_t colon = user.find(':'); colon != std::string_view::npos) {
    const std::string_view secret = user.substr(colon + 1);
    if (!std::all_of(secret.begin(), secret.end(), is_key_char)) return std::nullopt;
    user = user.substr(0, colon);
  }
  if (user.empty() || !std::all_of(user.begin(), user.end(), is_key_char)) return std::nullopt;
  dsn.public_key = std::string(user);

  // The first '/' after the '@' ends the authority, and an address with no path is rejected
  // because the project id lives there.
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path = rest.substr(slash);
  // A bracketed host may hold only hex digits and colons, and it keeps its brackets so the URL can
  // be rebuilt as written.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view inside = authority.substr(1, close - 1);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':';
        })) {
      return std::nullopt;
    }
    dsn.host = std::string(authority.substr(0, close + 1));
    authority = authority.substr(close + 1);
  } else {
    const size_t colon = authority.find(':');
    dsn.host = std::string(authority.substr(0, colon));
    authority = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
    if (dsn.host.empty() || !std::all_of(dsn.host.begin(), dsn.host.end(), is_host_char)) return std::nullopt;
  }
  if (!authority.empty()) {
    // The port is ':' followed by 1 to 5 digits (a size of at most 6 with the colon), so stoi
    // cannot overflow, and it must then lie in 1 to 65535.
    if (authority.front() != ':' || !all_digits(authority.substr(1)) || authority.size() > 6) return std::nullopt;
    const int port = std::stoi(std::string(authority.substr(1)));
    if (port < 1 || port > 65535) return std::nullopt;
    dsn.port = std::string(authority.substr(1));
  }
  if (dsn.scheme == "http" && !is_loopback(dsn.host)) return std::nullopt;

  if (!std::all_of(path.begin(), path.end(), is_path_char)) return std::nullopt;
  // Trailing slashes are trimmed, but a lone "/" is kept. For example, "/sentry/42/" gives
  // project_id "42" and path "/sentry", and "/42" gives path "". "/" leaves an empty project id,
  // which is rejected.
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  const size_t last = trimmed.rfind('/');
  dsn.project_id = std::string(trimmed.substr(last + 1));
  if (!all_digits(dsn.project_id)) return std::nullopt;
  dsn.path = std::string(trimmed.substr(0, last));
  return dsn;
}

std::string Dsn::envelope_url() const {
  return fmt::format("{}://{}{}{}{}/api/{}/envelope/", scheme, host, port.empty() ? "" : ":", port, path, project_id);
}

std::string Dsn::auth_header(std::string_view client) const {
  // Only the public key goes into the header; the secret parsed in parse_dsn is never stored.
  return fmt::format("X-Sentry-Auth: Sentry sentry_version=7, sentry_client={}, sentry_key={}", client, public_key);
}

}  // namespace tavio::telemetry
