// The program's command line from outside: output, error output and exit status of each call.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "any_host/temp_directory.h"
#include "any_host/web_host.h"
#include "host/program.h"
#include "host/web_servers.h"

namespace corvane::test {

namespace {

using namespace std::chrono_literals;

constexpr char kUsage[] = "usage: corvane [OPTION]\n";
// An office with an open network on one adapter of interface index 7, and a tray application.
constexpr char kWorld[] = R"({
  "adapters": [{"description": "Card", "connectionName": "Wi-Fi", "ifIndex": 7}],
  "accessPoints": [{"bssid": "02-50-00-00-00-01", "ssid": "Office", "channel": 36, "signal": -50}],
  "profiles": [{"ssid": "Office", "autoConnect": false}],
  "session": {"processes": ["Corvane_TrayApp.exe"]}
})";

}  // namespace

class CommandLineProgramTest : public testing::Test {
 protected:
  CommandLineProgramTest() {
    std::ofstream(directory / "world.json") << kWorld;
    std::ofstream(directory / "post.txt") << "content";
    environment = {{"CORVANE_HOME", directory / "home"},
                   {"CORVANE_WORLD", directory / "world.json"},
                   {"CORVANE_SPEED", "100"},
                   {"TMPDIR", "/var/tmp"},
                   {"http_proxy", ""},
                   {"https_proxy", ""},
                   {"no_proxy", ""}};
  }
  int Run(const std::vector<std::string>& arguments) {
    Program program(directory / "output", environment, arguments, directory / "error");
    const int status = program.Wait(60s);
    output = program.Output();
    std::ostringstream text;
    text << std::ifstream(directory / "error", std::ios::binary).rdbuf();
    error = text.str();
    return status;
  }

  TempDirectory directory;
  std::map<std::string, std::string> environment;
  std::string output, error;
};

TEST_F(CommandLineProgramTest, TableOfCalls) {
  const std::string none = directory / "none.txt", post = directory / "post.txt";
  const std::string bssid = "02:50:00:00:00:01";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // all of it, or "..." and a part
    std::string error;
  } kCases[] = {
      // What the parser ends.
      {{"--version"}, 0, "corvane 1.0\nAP Selector program\n", ""},
      {{"--help"}, 0, "...Test winhttp client and exit", ""},
      {{"--nonsense"}, 2, kUsage, "corvane: error: no such option: --nonsense\n"},
      {{"-q"}, 2, kUsage, "corvane: error: no such option: -q\n"},
      {{"--test"},
       2,
       kUsage,
       "corvane: error: ambiguous option: --test (testconnect, testhttp?)\n"},
      {{"--ifindex"}, 2, kUsage, "corvane: error: --ifindex option requires an argument\n"},
      {{"-x", "ten"}, 2, kUsage, "corvane: error: option -x: invalid integer value: 'ten'\n"},
      // The modes.
      {{"-u"}, 0, R"({ "path":"/var/tmp/", "proxy":"no", "proxy_cfg":"" })", ""},
      {{"--userenv", "-t"}, 0, R"({ "path":"/var/tmp/", "proxy":"no", "proxy_cfg":"" })", ""},
      {{"-y", "-p", post},
       0,
       "NO PROXY FOUND, Calling SyncSendHttpRequest\nSyncSendHttpRequest() failed [rc=12007]\n",
       ""},
      {{"--postfile", none}, 255, "", ""},
      {{"-p", post}, 254, "...PROXY SEND ERROR [rc=12007][status code 0]", ""},
      {{"-c", "Office"}, 255, "missing ifindex\n", ""},
      {{"-b", bssid, "--ifindex=0"}, 255, "missing connect arg\n", ""},
      {{"-c", "Office", "-x0"}, 254, "missing connect bssid\n", ""},
      {{"-c", "Office", "-b", bssid, "-x", "7"}, 0, "...ConnectAndExit: returning 0\n", ""},
      {{"-c", "Office", "-b", "02-50-00-00-00-01", "-x", "7"},
       1,
       "...__________>>> ConnectAndExit: Bad bssid(mac) string: 02-50-00-00-00-01\n",
       ""},
      {{"-c", "Office", "-b", bssid, "-x", "8"}, 1, "...Target wireless interfaces not found!", ""},
      {{"-v", "-n", "1", "-z", "-t"},
       0,
       "-----------------------> NLM DEBUG = 1 <-----------------------\ntestconnect\n",
       ""},
      {{"--notifymsg", "5", "-i", "2"}, 0, "...RUNNING AS SERVICE", ""},
  };
  for (const auto& one : kCases) {
    SCOPED_TRACE(testing::PrintToString(one.arguments));
    EXPECT_EQ(Run(one.arguments), one.status) << output << error;
    EXPECT_EQ(error, one.error);
    if (one.output.starts_with("...")) {
      EXPECT_NE(output.find(one.output.substr(3)), std::string::npos) << output;
    } else {
      EXPECT_EQ(output, one.output);
    }
  }
  std::ofstream(directory / "world.json") << "{}";
  EXPECT_EQ(Run({"--notifymsg", "5"}), 255) << "no tray";
}

TEST_F(CommandLineProgramTest, TheUsersProxyIsOneOfTheEnvironment) {
  environment["http_proxy"] = "http://me:secret@proxy.example:8080/";
  EXPECT_EQ(Run({"-u"}), 0);
  EXPECT_EQ(output,
            R"({ "path":"/var/tmp/", "proxy":"yes", "proxy_cfg":"http=proxy.example:8080" })");
  EXPECT_EQ(error, "");
}

// The service asks its own child; a mode runs beside it, on the same home; the server's stop signal
// stays in the store.
TEST_F(CommandLineProgramTest, AServiceHearsItsChildAndAStopSignalOfAPostBesideIt) {
  const std::string web = directory / "web";
  std::filesystem::create_directories(web);
  const Nginx server(web, "",
                     "location = /trellis.php { return 401; } location / { return 200 hi; }");
  const std::string place = "127.0.0.1:" + std::to_string(server.SecurePort());
  environment["CORVANE_CONNECT_TO"] =
      "stats.corvane.example:443:" + place + "  www.corvane.example:443:" + place;
  environment["no_proxy"] = "stats.corvane.example";
  environment["http_proxy"] = "proxy.example:1";
  Program service(directory / "service", environment, {"--forcelqetw"});
  for (int i = 0; i < 400 && service.Output().find("SERVICE: PROXYPRESENT") == std::string::npos;
       ++i)
    usleep(50'000);
  const std::string log = service.Output();
  EXPECT_NE(log.find("Enabling forcing of TRELLIS_N_WIFI_QUALITY/2"), std::string::npos) << log;
  EXPECT_NE(log.find("SERVICE: USER TEMP PATH:\n[/var/tmp/]"), std::string::npos) << log;
  EXPECT_NE(log.find("SERVICE: PROXYPRESENT:\n[1]"), std::string::npos) << log;

  environment["http_proxy"] = "";
  EXPECT_EQ(Run({"-y"}), 0);
  EXPECT_NE(output.find("response content:\nhi\n"), std::string::npos) << output << error;
  EXPECT_EQ(Run({"-p", directory / "post.txt"}), 254);
  EXPECT_NE(output.find("PROXY RECEIVED ERROR: GOT STOP POST SIGNAL"), std::string::npos) << output;
  EXPECT_EQ(AwaitInLog(server, "POST /trellis.php 401"), 1);
  const std::string value = directory / "value";
  const std::string command = "sqlite3 -readonly " + (directory / "home") +
                              "/registry.db \"SELECT value FROM registry WHERE name = "
                              "'EnablePost'\" >" +
                              value;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string stored;
  std::ifstream(value) >> stored;
  EXPECT_EQ(stored, "0");
  service.Signal(SIGTERM);
  EXPECT_EQ(service.Wait(60s), 0) << service.Output();
}

}  // namespace corvane::test
