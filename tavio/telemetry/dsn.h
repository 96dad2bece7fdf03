#pragma once
// The address reports go to, in the crash-report service's form
// "https://{public key}@{host}[:{port}]{/path}/{project id}". Reports leave the machine only
// over https; plain http is taken for this machine's own loopback address alone (tests).

#include <optional>
#include <string>
#include <string_view>

namespace tavio::telemetry {

struct Dsn {
  std::string scheme;      // "https", or "http" for a loopback host
  std::string public_key;
  std::string host;        // as written: a name, an IPv4 address or "[...]" for IPv6
  std::string port;        // empty: the scheme's own
  std::string path;        // before the project id, without the final "/" ("" or "/sentry")
  std::string project_id;  // decimal digits

  // Where envelopes are posted.
  std::string envelope_url() const;
  // The value of the authentication header (it names the key, never a secret).
  std::string auth_header(std::string_view client) const;
};

// None when the text is not such an address (a secret key after the public one is allowed and
// never used).
std::optional<Dsn> parse_dsn(std::string_view text);

}  // namespace tavio::telemetry
