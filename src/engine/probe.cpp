/*
 * Runs a probe command as a child process and turns what it printed into a RawHardwareSnapshot or
 * one of the fixed failure messages. probe_hardware() asks the platform for its command and runs
 * it with both streams capped at MAX_PROBE_OUTPUT_BYTES. read_probe_output then judges the
 * finished child on its output alone.
 */
#include "engine/probe.hpp"

#include "support/utf8.hpp"

namespace bq::engine {

std::string probe_command_text() {
  const std::size_t hole = PROBE_PRELUDE.find("{}");
  std::string text;
  // The two characters of "{}" are replaced by the script, so the text is exactly the prelude's
  // length minus 2 plus the script's length: the prelude before the hole, then the script, then
  // the prelude after it.
  text.reserve(PROBE_PRELUDE.size() - 2 + PROBE_SCRIPT.size());
  text.append(PROBE_PRELUDE.substr(0, hole));
  text.append(PROBE_SCRIPT);
  text.append(PROBE_PRELUDE.substr(hole + 2));
  return text;
}

std::vector<std::string> powershell_arguments(std::string_view command_text) {
  return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", std::string(command_text)};
}

std::string output_too_long_description() {
  return "output longer than " + std::to_string(MAX_PROBE_OUTPUT_BYTES) + " bytes";
}

support::Result<RawHardwareSnapshot> read_probe_output(const platform::ChildOutput& child) {
  // Neither the cut output nor the exit code of a killed child tells anything;
  // the record was not read, and the description says why.
  if (child.output_exceeded) return support::Unexpected(std::string(READ_FAULT_PREFIX) + output_too_long_description());
  const std::string out_text = support::decode_utf8_lossy(child.out);
  const std::string_view output = support::trim_white_space(out_text);
  // Output wins over the exit code. A non-zero exit that still printed something goes on to the
  // JSON search, and standard error is read only when standard output is blank after trimming.
  if (child.exit_code != 0 && output.empty()) {
    const std::string err_text = support::decode_utf8_lossy(child.err);
    const std::string_view error = support::trim_white_space(err_text);
    if (error.empty()) return support::Unexpected(NO_DATA);
    return support::Unexpected(error);
  }
  // Warnings or other text before the first "{" are skipped, but read_snapshot still demands
  // nothing other than white space after the object's closing brace.
  const std::size_t brace = output.find('{');
  if (brace == std::string_view::npos) return support::Unexpected(NO_JSON);
  auto record = read_snapshot(output.substr(brace));
  if (!record) return support::Unexpected(std::string(READ_FAULT_PREFIX) + record.error());
  return record;
}

support::Result<RawHardwareSnapshot> probe_hardware() {
  const support::Result<ProbeCommand> command = probe_command();
  if (!command) return support::Unexpected(std::string(CANNOT_START_PREFIX) + command.error());
  return probe_hardware(*command);
}

support::Result<RawHardwareSnapshot> probe_hardware(const ProbeCommand& command) {
  const auto child = platform::run_child(command.program, command.args, MAX_PROBE_OUTPUT_BYTES, command.dropped);
  if (!child) return support::Unexpected(std::string(CANNOT_START_PREFIX) + child.error());
  return read_probe_output(*child);
}

}  // namespace bq::engine
