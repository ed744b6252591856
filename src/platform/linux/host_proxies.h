#pragma once
// The proxies of the environment: http_proxy, https_proxy and no_proxy. Pure.

#include <string>
#include <string_view>

#include "platform/linux/host_options.h"

namespace corvane::platform::linux_host {

// One proxy as it is told to the program, and what is not: user and password.
struct HostProxy {
  std::string name;         // "host:port", with a scheme in front where that is not http
  std::string credentials;  // "user:password", percent-encoded as the environment has it
};

// "http://user:secret@proxy:8080/" as a proxy; no name for a text that names none.
HostProxy ReadProxy(std::string_view text);

struct HostProxies {
  HostProxy http;
  HostProxy https;
  std::string bypass;  // entries with semicolons between them; a leading "*" stands for any host

  // In the form of the user's settings: "proxy:8080" for both, "http=a:80;https=b:80" where they
  // differ, empty for none.
  std::string Setting() const;
};

// http_proxy; https_proxy or HTTPS_PROXY; no_proxy or NO_PROXY.
HostProxies ReadHostProxies(Environment environment);

// What a setting names for a scheme: "http" or "https"; empty for none.
std::string ProxyFor(std::string_view setting, std::string_view scheme);

}  // namespace corvane::platform::linux_host
