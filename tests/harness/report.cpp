// engine-harness report: reads a probe record (the probe script's output) from
// standard input and prints the report's JSON text as the page receives it,
// or "err " and the reader's message.

#include <cstdio>

#include "engine/report.hpp"
#include "harness.hpp"
#include "support/json_writer.hpp"

namespace bq::harness {

int run_report(std::span<char*> args) {
  if (!args.empty()) {
    std::fputs("usage: engine-harness report < SNAPSHOT.json\n", stderr);
    return 2;
  }
  const auto read = engine::read_snapshot(read_stdin());
  if (!read) {
    std::printf("err %s\n", read.error().c_str());
    return 1;
  }
  const std::string text = support::write_json(nlohmann::json(engine::evaluate_snapshot(*read)));
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace bq::harness
