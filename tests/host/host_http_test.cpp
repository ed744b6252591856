// The HTTP client on the Linux host, on the wire: against nginx, tinyproxy and servers that
// misbehave.

#include "platform/linux/host_http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "any_host/web_host.h"
#include "host/web_servers.h"
#include "platform/console_api.h"
#include "platform/linux/linux_host.h"
#include "platform/platform.h"
#include "platform/sim/world/world_loader.h"
#include "web/statistics_post.h"
#include "web/win_http_helper.h"

namespace corvane::test {

namespace {

using namespace platform;
using namespace std::chrono_literals;
using platform::linux_host::LinuxHost;

WString Wide(const std::string& text) { return Utf8ToWide(text); }

}  // namespace

class HostHttpTest : public WebTest {
 protected:
  HostHttpTest() { SetHttpsProxy(""); }
  ~HostHttpTest() override { SetHttpsProxy(""); }

  static void SetHttpsProxy(const std::string& proxy) {
    setenv("http_proxy", "", 1);
    setenv("https_proxy", proxy.c_str(), 1);
    setenv("no_proxy", "", 1);
  }
  // The host in force; the environment is read now.
  void Start(double speed = 1.0, std::vector<std::string> connectTo = {}) {
    m_pHost.reset();
    m_pHost = std::make_unique<LinuxHost>(
        linux_host::HostOptions{
            .home = directory / "home", .speed = speed, .connectTo = std::move(connectTo)},
        sim::ParseWorld("{}", "test"));
  }
  std::string NewDirectory() {
    const std::string path = directory / ("d" + std::to_string(++m_Directories));
    std::filesystem::create_directories(path);
    return path;
  }

 private:
  std::unique_ptr<LinuxHost> m_pHost;
  int m_Directories = 0;
};

TEST_F(HostHttpTest, AServerThatHasNoTlsIsTold) {
  const RawServer plain([](int client) { RawServer::Write(client, "this is no TLS\r\n"); });
  Start();
  EXPECT_EQ(Get("https://127.0.0.1:" + std::to_string(plain.Port()) + "/"),
            ERROR_WINHTTP_SECURE_CHANNEL_ERROR);
}

// ---- the post

class HostPostTest : public HostHttpTest {
 protected:
  // nginx answers the statistics endpoint, over TLS, with this.
  void StartEndpoint(const std::string& location) {
    server = std::make_unique<Nginx>(NewDirectory(), "location = /sink { return 200 \"\"; }",
                                     "location = /trellis.php { " + location + " }");
    const std::string port = std::to_string(server->SecurePort());
    Start(1.0, {"stats.corvane.example:443:127.0.0.1:" + port});
  }
  std::unique_ptr<Nginx> server;
};

TEST_F(HostPostTest, OnlyTwoHundredOkIsGoodAndABigBodyArrives) {
  StartEndpoint("proxy_pass http://127.0.0.1:@PLAIN@/sink;");  // which wants the whole body
  EXPECT_TRUE(ProxySend("small", false));
  EXPECT_TRUE(ProxySend(std::string(3'000'000, 'x'), false));
  EXPECT_TRUE(ProxySend("", false));
  EXPECT_EQ(AwaitInLog(*server, "POST /trellis.php 200 ", 3), 3);
  EXPECT_EQ(AwaitInLog(*server, "POST /trellis.php 200 3000"), 1) << "with its whole body";

  StartEndpoint("return 202;");
  EXPECT_FALSE(ProxySend("small", false));
  StartEndpoint("return 302 /;");
  EXPECT_FALSE(ProxySend("small", false)) << "redirects are off";
}

TEST_F(HostPostTest, GoesThroughTheProxyOfTheEnvironment) {
  const TinyProxy proxy(NewDirectory(), "me secret");
  SetHttpsProxy("http://me:secret@127.0.0.1:" + std::to_string(proxy.Port()));
  StartEndpoint("return 200 \"\";");
  WString found;
  EXPECT_TRUE(ProxyPresent(&found));
  EXPECT_EQ(found, Wide("https=127.0.0.1:" + std::to_string(proxy.Port()))) << "and no password";
  EXPECT_TRUE(ProxySend("small", true));
  EXPECT_GE(AwaitInLog(proxy, "CONNECT 127.0.0.1:" + std::to_string(server->SecurePort())), 1);
}

// ---- servers that misbehave

TEST_F(HostHttpTest, AStallAtEachStepEndsInATimeOut) {
  const struct {
    const char* name;
    std::function<void(int)> serve;
    bool post;
    DWORD code;
  } kCases[] = {
      {"no answer", [](int s) { RawServer::ReadHead(s), RawServer::Hold(s); }, false,
       ERROR_WINHTTP_TIMEOUT},
      {"half a head",
       [](int s) {
         RawServer::ReadHead(s);
         RawServer::Write(s, "HTTP/1.1 200 OK\r\nX: ");
         RawServer::Hold(s);
       },
       false, ERROR_WINHTTP_TIMEOUT},
      {"a head that drips",
       [](int s) {
         RawServer::ReadHead(s);
         RawServer::Write(s, "HTTP/1.1 200 OK\r\nX: ");
         while (RawServer::Write(s, "X")) {
           std::this_thread::sleep_for(20ms);
         }
       },
       false, ERROR_WINHTTP_TIMEOUT},
      {"half a body",
       [](int s) {
         RawServer::ReadHead(s);
         RawServer::Write(s, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
         RawServer::Hold(s);
       },
       false, 0},
      {"a body that nobody reads", [](int s) { std::this_thread::sleep_for(2s), (void)s; }, true,
       ERROR_WINHTTP_TIMEOUT},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.name);
    text.clear();
    const RawServer server(one.serve);
    Start(100.0);  // 30 s take 0.3 s
    const auto start = std::chrono::steady_clock::now();
    if (one.post) {
      const std::string body(20'000'000, 'x');
      CWinHTTPHelper helper(Wide(At(server.Port())));
      helper.SetExtraHeaders1(u"Content-Length: 20000000\r\n");
      EXPECT_EQ(helper.SyncSendHttpRequest(u"POST", true, false,
                                           reinterpret_cast<const BYTE*>(body.data()),
                                           static_cast<DWORD>(body.size())),
                one.code);
    } else {
      EXPECT_EQ(Get(At(server.Port())), one.code);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(text, one.code == 0 ? "half" : "");
  }
}

TEST_F(HostHttpTest, ATlsHandshakeThatStallsIsATimeOut) {
  const RawServer server([](int s) { RawServer::Hold(s); });
  Start(200.0);
  EXPECT_EQ(Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/"), ERROR_WINHTTP_TIMEOUT);
}

TEST_F(HostHttpTest, WhatIsNoGoodResponseIsAnErrorAndBounded) {
  const auto after = [](std::string answer) {
    return [answer = std::move(answer)](int s) {
      RawServer::ReadHead(s);
      RawServer::Write(s, answer);
    };
  };
  const auto endless = [](std::string head, std::string piece) {
    return [head = std::move(head), piece = std::move(piece)](int s) {
      RawServer::ReadHead(s);
      RawServer::Write(s, head);
      while (RawServer::Write(s, piece)) {
      }
    };
  };
  const std::string line = "X-Filler: " + std::string(1000, 'x') + "\r\n";
  const struct {
    const char* name;
    std::function<void(int)> serve;
    DWORD code;
  } kCases[] = {
      {"nothing", after(""), ERROR_WINHTTP_CONNECTION_ERROR},
      {"no HTTP", after("220 mail.example ESMTP\r\n"), ERROR_WINHTTP_INVALID_SERVER_RESPONSE},
      {"headers without end", endless("HTTP/1.1 200 OK\r\n", line),
       ERROR_WINHTTP_HEADER_SIZE_OVERFLOW},
      {"a header line without end", endless("HTTP/1.1 200 OK\r\nX: ", std::string(1000, 'x')),
       ERROR_WINHTTP_HEADER_SIZE_OVERFLOW},
      {"a body without end", endless("HTTP/1.1 200 OK\r\n\r\n", std::string(60'000, 'x')),
       ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW},
      {"a length that is none", after("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc"),
       ERROR_WINHTTP_INVALID_SERVER_RESPONSE},
      {"bad chunks", after("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc"), 0},
      {"good chunks",
       after("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"), 0},
      {"half a body", after("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"), 0},
      {"an interim answer", after("HTTP/1.1 103 Hints\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\n\r\nabc"),
       0},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(one.name);
    const RawServer server(one.serve);
    Start();
    EXPECT_EQ(Get(At(server.Port())), one.code);
    const bool whole = one.code == 0 && std::string(one.name) != "bad chunks";
    EXPECT_EQ(text, whole ? "abc" : "");
  }
}

// A server may refuse before it has heard the whole body.
TEST_F(HostHttpTest, AnEarlyAnswerIsHeard) {
  const RawServer server([](int s) {
    RawServer::ReadHead(s);
    RawServer::Write(s, "HTTP/1.1 401 No\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
    RawServer::Hold(s);
  });
  Start(20.0);
  const std::string body(8'000'000, 'x');
  CWinHTTPHelper helper(Wide(At(server.Port())));
  helper.SetExtraHeaders1(u"Content-Length: 8000000\r\n");
  EXPECT_EQ(
      helper.SyncSendHttpRequest(u"POST", true, false, reinterpret_cast<const BYTE*>(body.data()),
                                 static_cast<DWORD>(body.size())),
      58u);
  EXPECT_EQ(helper.GetStatusCode(), 401u);
}

TEST_F(HostHttpTest, SendsWhatItIsGivenAndNothingOfItsOwn) {
  std::string head;
  {
    const RawServer server([&head](int s) {
      head = RawServer::ReadHead(s);
      RawServer::Write(s, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    Start();
    CWinHTTPHelper helper(Wide(At(server.Port(), "/a/../b?c")));
    helper.SetExtraHeaders1(u"Content-Type: a/b\r\nContent-Length: 0\r\nConnection: close\r\n");
    EXPECT_EQ(helper.SyncSendHttpRequest(u"POST", true, false, nullptr, 0), 0u);
  }
  const std::size_t host = head.find("Host:");
  head.erase(host, head.find("\r\n", host) + 2 - host);
  EXPECT_EQ(head,
            "POST /b?c HTTP/1.1\r\nUser-Agent: WinHTTPHelper\r\nContent-Type: a/b\r\n"
            "Connection: close\r\nContent-Length: 0\r\n\r\n");
}

// ---- the environment

TEST(HostProxies, AreReadFromTheEnvironment) {
  using linux_host::HostProxies;
  using linux_host::ProxyFor;
  using linux_host::ReadProxy;
  const struct {
    const char* text;
    const char* name;
    const char* credentials;
  } kCases[] = {
      {"", "", ""},
      {"proxy:8080", "proxy:8080", ""},
      {"http://proxy:8080/", "proxy:8080", ""},
      {"http://u:p%40@proxy:8080", "proxy:8080", "u:p%40"},
      {"socks5://proxy:1080", "socks5://proxy:1080", ""},
      {"http://", "", ""},
      {"http://u:p@", "", "u:p"},
  };
  for (const auto& one : kCases) {
    EXPECT_EQ(ReadProxy(one.text).name, one.name);
    EXPECT_EQ(ReadProxy(one.text).credentials, one.credentials);
  }
  const auto setting = [](const char* http, const char* https) {
    HostProxies proxies;
    proxies.http.name = http;
    proxies.https.name = https;
    return proxies.Setting();
  };
  EXPECT_EQ(setting("", ""), "");
  EXPECT_EQ(setting("a:1", "a:1"), "a:1");
  EXPECT_EQ(setting("a:1", ""), "http=a:1");
  EXPECT_EQ(setting("a:1", "b:2"), "http=a:1;https=b:2");
  EXPECT_EQ(ProxyFor("http=a:1;https=b:2", "https"), "b:2");
  EXPECT_EQ(ProxyFor("http=a:1", "https"), "");
  EXPECT_EQ(ProxyFor("a:1", "https"), "a:1");
  const auto read = linux_host::ReadHostProxies([](const char* name) -> const char* {
    const std::string_view asked = name;
    if (asked == "http_proxy") return "http://a:1";
    if (asked == "HTTP_PROXY") return "http://never:1";
    if (asked == "HTTPS_PROXY") return "b:2";
    return asked == "no_proxy" ? "x.example, .y.example,,*" : nullptr;
  });
  EXPECT_EQ(read.Setting(), "http=a:1;https=b:2");
  EXPECT_EQ(read.bypass, "x.example;*.y.example;*");
}

}  // namespace corvane::test
