/*
 * Feeds request texts to the shell's IPC bridge and checks the reply scripts it posts back.
 * FakeServices stands in for the probe, lead and link services and records what they were given.
 * ReplySink stands in for the event loop and collects each reply script under a mutex. Most tests
 * call handle_ipc_message synchronously through run(). The last test goes through ipc_handler and
 * waits on the sink, because there the replies come from other threads.
 */
#include "shell/bridge.hpp"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/test_files.hpp"
#include "support/json_writer.hpp"

namespace {

using namespace bq;
using shell::BridgeServices;

std::string fixture(const std::string& name) { return bq::test::read_data_line(name); }

engine::RawHardwareSnapshot ready_snapshot() { return engine::read_snapshot(fixture("snapshot-ready.json")).value(); }

// Collects what workers send, from any thread.
struct ReplySink {
  // Guards both scripts and accept, since workers may post from several threads at once.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> scripts;
  bool accept = true;

  // The returned callable captures this, so the sink must outlive every worker that may still hold
  // the proxy.
  shell::EventLoopProxy proxy() {
    return [this](std::string script) {
      std::lock_guard lock(mutex);
      // Refusing here makes the proxy return false, which is the failed delivery the bridge must
      // cope with.
      if (!accept) return false;
      scripts.push_back(std::move(script));
      changed.notify_all();
      return true;
    };
  }
  // True once at least n scripts have arrived; false if 30 s pass first, so a stuck worker fails
  // the test instead of hanging it.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return scripts.size() >= n; });
  }
};

struct FakeServices {
  std::vector<std::string> opened;
  std::vector<engine::LeadForm> leads;
  // The probe returns this member at call time, so a test can replace it after construction, as
  // the failed-probe test does.
  support::Result<engine::RawHardwareSnapshot> probe_result = ready_snapshot();
  // Each lambda captures this, so a FakeServices must stay where it was built; a copy's services
  // would still record into the original.
  BridgeServices services{
      [this] { return probe_result; },
      [this](const engine::LeadForm& form) {
        leads.push_back(form);
        engine::LeadReply reply;
        reply.ok = true;
        // Echoing the phone lets a test check that the form reached the service unchanged, spaces
        // included.
        reply.displayContact = form.phone;
        return reply;
      },
      [this](const std::string& link) { opened.push_back(link); },
  };
};

// The reply scripts for one request text, run on this thread.
std::vector<std::string> run(const std::string& body, FakeServices& fakes) {
  // No locking is needed when reading scripts afterwards, because handle_ipc_message has finished
  // on this thread before the return.
  ReplySink sink;
  shell::handle_ipc_message(shell::IpcJob{sink.proxy(), body}, fakes.services);
  return sink.scripts;
}

std::string reply_for(const std::string& body) {
  FakeServices fakes;
  const auto scripts = run(body, fakes);
  return scripts.empty() ? "<none>" : scripts.front();
}

TEST(IpcMessageReader, AcceptsAndRefusesByTheRules) {
  struct Case {
    std::string body;
    bool parses;
    std::uint64_t id = 0;
  };
  // 126 nested arrays as a payload are still read, and 127 are refused. Members the reader does
  // not know, such as "other", are skipped at any depth (5000 below).
  const std::string deep126 = std::string(126, '[') + std::string(126, ']');
  const std::string deep127 = std::string(127, '[') + std::string(127, ']');
  const Case cases[] = {
      {R"({"id":0,"action":"x"})", true, 0},
      {R"({"id":18446744073709551615,"action":"x"})", true, 18446744073709551615u},
      {R"({"id":18446744073709551616,"action":"x"})", false},
      {R"({"id":-1,"action":"x"})", false},
      {R"({"id":-0,"action":"x"})", false},
      {R"({"id":1.5,"action":"x"})", false},
      {R"({"id":1.0,"action":"x"})", false},
      {R"({"id":1e3,"action":"x"})", false},
      {R"({"id":01,"action":"x"})", false},
      {R"({"id":"1","action":"x"})", false},
      {R"({"id":null,"action":"x"})", false},
      {R"({"action":"x"})", false},
      {R"({"id":1})", false},
      {R"({"id":1,"action":7})", false},
      {R"({"id":1,"action":null})", false},
      {R"({"id":1,"id":2,"action":"x"})", false},
      {R"({"id":1,"action":"x","action":"x"})", false},
      {R"({"id":1,"action":"x","payload":1,"payload":1})", false},
      {R"({"id":1,"action":"x","payload":null,"payload":null})", false},
      {R"({"ID":1,"id":3,"Action":[{"deep":[[[]]]}],"action":"x"})", true, 3},
      {R"({"id":4,"action":"x","payload":)" + deep126 + "}", true, 4},
      {R"({"id":4,"action":"x","payload":)" + deep127 + "}", false},
      {R"({"id":5,"action":"x","other":)" + std::string(5000, '[') + std::string(5000, ']') + "}", true, 5},
      {R"( {"id":6,"action":"x"} )"
       "\r\n\t",
       true, 6},
      {R"({"id":6,"action":"x"}{"id":7,"action":"x"})", false},
      {R"({"id":6,"action":"x"} x)", false},
      {R"({"id":6,"action":"x",})", false},
      {R"([8,"x"])", true, 8},
      {R"([9,"x",{"url":"https://a"}])", true, 9},
      {R"([9])", false},
      {R"([])", false},
      {R"([9,"x",null,1])", false},
      {R"([-9,"x"])", false},
      {"", false},
      {"null", false},
      {"\"scan_hardware\"", false},
      {"not json", false},
  };
  for (const Case& c : cases) {
    const auto result = shell::read_ipc_message(c.body);
    EXPECT_EQ(result.has_value(), c.parses) << c.body.substr(0, 80) << " -> " << (result ? "parsed" : result.error());
    // The id is checked only where the case expects a parse, so an unexpected success is reported
    // once, by the line above.
    if (result && c.parses) {
      EXPECT_EQ(result->id, c.id) << c.body.substr(0, 80);
    }
  }
}

TEST(IpcMessageReader, DecodesTheActionAndKeepsThePayload) {
  const auto result =
      shell::read_ipc_message(R"({"payload":{"b":[1,"\u00e9"],"a":null},"action":"scan\u005fhardware","id":2})");
  ASSERT_TRUE(result) << result.error();
  const auto& message = *result;
  EXPECT_EQ(message.action, "scan_hardware");
  // Members come back sorted by name with escapes decoded, whatever order the request used.
  EXPECT_EQ(support::write_json(message.payload), R"({"a":null,"b":[1,"é"]})");
  // A request with no payload still reads, with a null payload.
  EXPECT_TRUE(shell::read_ipc_message(R"({"id":1,"action":"x"})").value().payload.is_null());
}

TEST(Bridge, ScanRepliesWithTheReportOfTheProbedSnapshot) {
  FakeServices fakes;
  const auto scripts = run(R"({"id":7,"action":"scan_hardware","payload":{"ignored":[1,2]}})", fakes);
  ASSERT_EQ(scripts.size(), 1u);
  // The payload is ignored for a scan; the reply is the evaluated report of the probed snapshot,
  // wrapped in the page callback with the request id.
  const std::string expected = "window.__bqCallback(7, " +
                               support::write_json(nlohmann::json(engine::evaluate_snapshot(ready_snapshot()))) + ");";
  EXPECT_EQ(scripts[0], expected);
  EXPECT_NE(scripts[0].find("\"rawError\":null"), std::string::npos);
}

TEST(Bridge, FailedProbeGivesTheFixedFailureReport) {
  FakeServices fakes;
  fakes.probe_result = support::Unexpected("PowerShell l\xE1\xBB\x97i\r\ndòng hai");
  const auto scripts = run(R"({"id":18446744073709551615,"action":"scan_hardware"})", fakes);
  ASSERT_EQ(scripts.size(), 1u);
  // The probe's error text, including its CR LF, reaches neither the reply nor the fixed report.
  // The largest 64-bit id is written back in full.
  EXPECT_EQ(scripts[0], "window.__bqCallback(18446744073709551615, " + fixture("failure-report.json") + ");");
  EXPECT_EQ(scripts[0].find('\n'), std::string::npos);
}

TEST(Bridge, UnknownActionsAndUnreadableRequests) {
  const std::string unknown = R"({"error":"Unknown action"})";
  // Actions match exactly, with case and blanks significant, and each unknown one still gets an
  // error reply under its own id.
  for (const char* action : {"Scan_hardware", "scan_hardware ", " open_url", "", "SUBMIT_LEAD", "other"}) {
    const std::string body = R"({"id":3,"action":")" + std::string(action) + R"(","payload":{"url":"https://x"}})";
    EXPECT_EQ(reply_for(body), "window.__bqCallback(3, " + unknown + ");") << action;
  }
  for (const char* body : {"", "{", "[1]", R"({"id":-0,"action":"open_url"})"}) {
    // A text that cannot be read has no usable id, so nothing is answered.
    EXPECT_EQ(reply_for(body), "<none>") << body;
  }
}

TEST(Bridge, OpenUrlOpensOnlyTheAcceptedBeginnings) {
  struct Case {
    std::string payload;
    bool opened;
  };
  const Case cases[] = {
      {R"({"url":"https://brindlequay.vn/windows"})", true},
      {R"({"url":"http://example.invalid/a b"})", true},
      {R"({"url":"tel:0912345678"})", true},
      {R"({"url":"https://"})", true},
      {R"({"url":"HTTPS://brindlequay.vn"})", false},
      {R"({"url":" https://brindlequay.vn"})", false},
      {R"({"url":"mailto:a@b.c"})", false},
      {R"({"url":"file:///etc/passwd"})", false},
      {R"({"url":"/relative"})", false},
      {R"js({"url":"javascript:alert(1)"})js", false},
      {R"({"url":7})", false},
      {R"({"link":"https://a"})", false},
      {R"(["https://a"])", false},
      {R"("https://a")", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    FakeServices fakes;
    const auto scripts = run(R"({"id":5,"action":"open_url","payload":)" + c.payload + "}", fakes);
    ASSERT_EQ(scripts.size(), 1u);
    // The page gets {"ok":true} whether or not the link was opened, so it cannot tell which links
    // were refused.
    EXPECT_EQ(scripts[0], R"(window.__bqCallback(5, {"ok":true});)") << c.payload;
    EXPECT_EQ(fakes.opened.size(), c.opened ? 1u : 0u) << c.payload;
  }
  FakeServices fakes;
  run(R"({"id":1,"action":"open_url"})", fakes);
  EXPECT_TRUE(fakes.opened.empty());
}

TEST(Bridge, OpenUrlHandsOnALinkWithANulWholeAndStillAnswersOk) {
  // The link goes to the platform as the page wrote it, NUL and all, for the
  // platform to refuse; the page gets the same answer either way.
  FakeServices fakes;
  const auto scripts = run(R"({"id":4,"action":"open_url","payload":{"url":"https://x.invalid/\u0000evil"}})", fakes);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], R"(window.__bqCallback(4, {"ok":true});)");
  ASSERT_EQ(fakes.opened.size(), 1u);
  // The length of 23 keeps the NUL and the text after it, which a plain C string would cut off.
  EXPECT_EQ(fakes.opened[0], std::string("https://x.invalid/\0evil", 23));
}

TEST(Bridge, SubmitLeadReadsThePayloadIntoAForm) {
  FakeServices fakes;
  const auto scripts = run(
      R"({"id":9,"action":"submit_lead","payload":{"phone":" 0987 654 321 ","productInterest":"Win","includeScanNote":false,"scanNote":"n"}})",
      fakes);
  ASSERT_EQ(fakes.leads.size(), 1u);
  EXPECT_EQ(fakes.leads[0].phone, " 0987 654 321 ");
  EXPECT_EQ(fakes.leads[0].productInterest, "Win");
  EXPECT_FALSE(fakes.leads[0].includeScanNote);
  ASSERT_EQ(scripts.size(), 1u);
  // The reply's members are sorted by name, and error is null on success.
  EXPECT_EQ(scripts[0], R"(window.__bqCallback(9, {"displayContact":" 0987 654 321 ","error":null,"ok":true});)");
}

TEST(Bridge, AReplyThatCannotBeDeliveredIsDropped) {
  FakeServices fakes;
  ReplySink sink;
  sink.accept = false;
  shell::handle_ipc_message(shell::IpcJob{sink.proxy(), R"({"id":1,"action":"x"})"}, fakes.services);
  // The refused reply is not stored anywhere, and the handler still returns.
  EXPECT_TRUE(sink.scripts.empty());
}

TEST(Bridge, EveryPostedTextGetsItsOwnWorkerAndOneReply) {
  // Two scans run side by side: each probe waits until the other has started.
  static std::latch both_probing(2);
  static FakeServices fakes;
  // This copies the callables that point at the static fakes; only the probe is replaced below.
  static BridgeServices services = fakes.services;
  services.probe = []() -> support::Result<engine::RawHardwareSnapshot> {
    both_probing.arrive_and_wait();
    return ready_snapshot();
  };
  static ReplySink sink;  // workers may outlive a failed test; nothing they touch may go away
  const auto proxy = sink.proxy();
  constexpr int REQUESTS = 200;
  shell::ipc_handler(proxy, R"({"id":1000,"action":"scan_hardware"})", services);
  for (int i = 0; i < REQUESTS; ++i) {
    // Ids 0 to 99 are each sent twice, so every one of them should be answered twice.
    shell::ipc_handler(proxy, R"({"id":)" + std::to_string(i % 100) + R"(,"action":"nothing"})", services);
  }
  shell::ipc_handler(proxy, R"({"id":1001,"action":"scan_hardware"})", services);
  ASSERT_TRUE(sink.wait_for(REQUESTS + 2));

  // All 202 replies are already in, but the lock still keeps the read ordered after the workers'
  // writes.
  std::lock_guard lock(sink.mutex);
  std::map<std::string, int> ids;
  for (const std::string& script : sink.scripts) {
    const auto comma = script.find(',');
    // Takes the id as the text between the callback's opening bracket and the first comma, for
    // example "42" from "window.__bqCallback(42, {...});".
    ids[script.substr(std::strlen("window.__bqCallback("), comma - std::strlen("window.__bqCallback("))]++;
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ids[std::to_string(i)], 2) << i;  // ids are not unique; both answered
  EXPECT_EQ(ids["1000"], 1);
  EXPECT_EQ(ids["1001"], 1);
  EXPECT_EQ(sink.scripts.size(), static_cast<std::size_t>(REQUESTS + 2));
}

}  // namespace
