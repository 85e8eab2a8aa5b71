/*
 * Tests evaluate_snapshot, which turns a RawHardwareSnapshot into a HardwareReport with seven
 * check rows, a verdict code, tone and badge, counts, next steps, product cards and a share link.
 * Three fixture snapshots are checked whole by comparing the written JSON with a data line. The
 * remaining tests start from the ready snapshot and change only the fields of one rule: how
 * caption and build set alreadyOnWin11, how fail and warn rows outrank that flag, how the device
 * name falls back, and that extreme or empty inputs still give a complete report.
 */
#include "engine/report.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/snapshot_files.hpp"
#include "common/test_files.hpp"
#include "support/json_writer.hpp"

namespace {

using bq::engine::evaluate_snapshot;
using bq::engine::HardwareReport;
using bq::engine::RawHardwareSnapshot;
using bq::test::snapshot_from;

// Expected outputs are kept as single JSON lines, so write_json must give the same bytes.
std::string fixture(const std::string& name) { return bq::test::read_data_line(name); }

// A machine whose seven rows all pass, on the system its caption and build say.
RawHardwareSnapshot passing(std::string caption, std::string build) {
  // Starts from snapshot-ready.json, whose seven rows all pass, so only caption and build can
  // change the outcome.
  RawHardwareSnapshot s = snapshot_from("snapshot-ready.json");
  s.osCaption = std::move(caption);
  s.osBuild = std::move(build);
  return s;
}

// The next step of a ready machine already on Windows 11, and of one still on
// an older system.
const std::string READY_ON_WIN11_STEP =
    "Máy đã ở Windows 11 và đạt chuẩn 100% — nếu đang dùng bản Home hoặc chưa kích hoạt, bạn có thể nạp trực tiếp "
    "key Windows 11 Pro chính hãng không mất dữ liệu.";
// Step of a ready machine whose caption and build do not show Windows 11.
const std::string READY_UPGRADE_STEP =
    "Bạn có thể nâng cấp trực tiếp từ Windows 10 lên Windows 11 Pro mà vẫn giữ nguyên dữ liệu, sau đó kích hoạt bản "
    "quyền chính hãng chuẩn VAT tại Brindle Quay.";

TEST(Report, WholeReportsMatchTheirFixtures) {
  for (const char* name : {"ready", "needs-bios", "not-ready"}) {
    // Each snapshot-NAME.json is paired with report-NAME.json.
    const HardwareReport report = evaluate_snapshot(snapshot_from(std::string("snapshot-") + name + ".json"));
    EXPECT_EQ(bq::support::write_json(nlohmann::json(report)), fixture(std::string("report-") + name + ".json"))
        << name;
  }
}

TEST(Report, ReadyCasesTakeTheWindows11FlagIntoAccount) {
  struct Case {
    std::string caption;
    std::string build;
    bool on_win11;
  };
  // The cases pin the rule: the caption counts when it holds "windows 11" after only ASCII letters
  // are lowercased, so a no-break space before "11" defeats it while one after does not. Otherwise
  // the build must be a whole decimal number of at least 22000 that fits in 32 bits; one leading
  // "+" and leading zeros pass, while spaces, ".4037", a minus sign, "++", an empty text and
  // 4294967296 (one past the 32-bit maximum) fail.
  const Case cases[] = {
      {"Microsoft Windows 11 Pro", "22631", true},
      {"Microsoft Windows 10 Pro", "19045", false},
      {"Microsoft Windows 10 Pro", "22631", true},  // the build decides
      {"MICROSOFT WINDOWS 11 HOME", "", true},
      {"Microsoft Windows 10 Pro", " 22631", false},
      {"Microsoft Windows 10 Pro", "22631.4037", false},
      {"Microsoft Windows 10 Pro", "-22631", false},
      {"Microsoft Windows 10 Pro", "", false},
      {"Microsoft Windows 10 Pro", "+22000", true},
      {"Microsoft Windows 10 Pro", "++22000", false},
      {"Microsoft Windows 10 Pro", "+", false},
      {"Microsoft Windows 10 Pro", "21999", false},
      {"Microsoft Windows 10 Pro", "022000", true},
      {"Microsoft Windows 10 Pro", "4294967295", true},
      {"Microsoft Windows 10 Pro", "4294967296", false},
      {"Microsoft Windows 10 Pro", "22000 ", false},
      {"Windows 11", "0", true},
      {"Microsoft Windows 1 1", "1", false},
      {"Microsoft Windows 11\xC2\xA0Pro", "", true},
      {"Microsoft Windows\xC2\xA0"
       "11 Pro",
       "", false},  // only ASCII letters change; the no-break space stays
  };
  // Every case is a passing machine, so verdict and tone never change; the flag only picks the
  // badge and the single next step.
  for (const Case& c : cases) {
    const HardwareReport report = evaluate_snapshot(passing(c.caption, c.build));
    EXPECT_EQ(report.alreadyOnWin11, c.on_win11) << c.caption << " / " << c.build;
    EXPECT_EQ(report.verdictCode, "READY");
    EXPECT_EQ(report.verdictTone, "pass");
    EXPECT_EQ(report.verdictBadge, c.on_win11 ? "ĐỦ ĐIỀU KIỆN 100% · ĐANG CHẠY WIN 11" : "ĐỦ ĐIỀU KIỆN 100%");
    EXPECT_EQ(report.nextSteps, std::vector<std::string>{c.on_win11 ? READY_ON_WIN11_STEP : READY_UPGRADE_STEP});
  }
}

TEST(Report, AFailOrAWarnRowWinsOverTheWindows11Flag) {
  RawHardwareSnapshot s = passing("Microsoft Windows 11 Pro", "22631");
  s.ramGb = 2.0;              // ram fails, with a step
  s.secureBoot = "Disabled";  // secure boot warns, with a step
  HardwareReport report = evaluate_snapshot(s);
  EXPECT_TRUE(report.alreadyOnWin11);
  EXPECT_EQ(report.verdictCode, "NOT_READY");
  EXPECT_EQ(report.verdictTone, "error");
  EXPECT_EQ(report.failCount, 1u);
  EXPECT_EQ(report.warnCount, 1u);
  EXPECT_EQ(report.nextSteps.size(), 2u);  // the row steps only

  // With RAM back at 16 GB only the Secure Boot warning remains, giving NEEDS_BIOS with that row's
  // one step; the Windows 11 flag still adds no step of its own.
  s.ramGb = 16.0;
  report = evaluate_snapshot(s);
  EXPECT_EQ(report.verdictCode, "NEEDS_BIOS");
  EXPECT_EQ(report.verdictTone, "warning");
  EXPECT_EQ(report.nextSteps,
            std::vector<std::string>{"Vào BIOS > tab Boot/Security > chuyển 'Secure Boot' sang Enabled."});
  EXPECT_TRUE(report.alreadyOnWin11);
}

// A warning with no step still moves the verdict off READY, and since the READY step is not added
// either, nextSteps can be empty.
TEST(Report, WarningsWithoutStepsLeaveNoNextSteps) {
  RawHardwareSnapshot s = passing("Microsoft Windows 10 Pro", "19045");
  s.partitionStyle = "MBR";  // the storage row's MBR warning carries no step
  const HardwareReport report = evaluate_snapshot(s);
  EXPECT_EQ(report.verdictCode, "NEEDS_BIOS");
  EXPECT_EQ(report.warnCount, 1u);
  EXPECT_TRUE(report.nextSteps.empty());
}

TEST(Report, DeviceNameFallbacks) {
  struct Case {
    std::string manufacturer, model, expected;
  };
  // Manufacturer and model are joined by one space when both are non-empty, an empty one is
  // dropped, and the generic name is used only when both are empty; nothing is trimmed, so two
  // blanks, the separator and one blank give four spaces.
  const Case cases[] = {
      {"Dell Inc.", "Latitude 7490", "Dell Inc. Latitude 7490"},
      {"Dell Inc.", "", "Dell Inc."},
      {"", "Latitude 7490", "Latitude 7490"},
      {"", "", "Máy tính Windows"},
      {"  ", "", "  "},  // blanks count as a name
      {"  ", " ", "    "},
  };
  for (const Case& c : cases) {
    RawHardwareSnapshot s = snapshot_from("snapshot-ready.json");
    s.manufacturer = c.manufacturer;
    s.model = c.model;
    EXPECT_EQ(evaluate_snapshot(s).deviceName, c.expected);
  }
}

TEST(Report, AnySnapshotGivesACompleteReport) {
  // A default snapshot carries zeros and empty texts; the second one pushes doubles to their
  // limits and every listed count to the 32-bit maximum, plus a 100000-byte CPU name.
  RawHardwareSnapshot extreme;  // zeros and empty texts
  RawHardwareSnapshot huge = snapshot_from("snapshot-ready.json");
  huge.ramGb = 1e308;
  huge.diskTotalGb = -1e308;
  huge.diskFreeGb = 5e-324;
  huge.cpuCores = huge.cpuThreads = huge.cpuMaxMhz = huge.cpuAddressWidth = 4294967295u;
  huge.screenWidth = huge.screenHeight = 4294967295u;
  huge.cpuName = std::string(100000, 'x');
  for (const RawHardwareSnapshot& s : {extreme, huge}) {
    const HardwareReport report = evaluate_snapshot(s);
    // Whatever the input, the report has seven rows whose counts sum to seven, four products, an
    // https share link and a JSON object of 19 keys with rawError null.
    EXPECT_EQ(report.checks.size(), 7u);
    EXPECT_EQ(report.passCount + report.warnCount + report.failCount, 7u);
    EXPECT_TRUE(report.isWindows);
    EXPECT_FALSE(report.rawError.has_value());
    EXPECT_EQ(report.recommendedProducts.size(), 4u);
    EXPECT_TRUE(report.shareUrl.starts_with("https://"));
    const nlohmann::json json = nlohmann::json(report);
    EXPECT_EQ(json.size(), 19u);
    EXPECT_TRUE(json.at("rawError").is_null());
    EXPECT_TRUE(json.at("passCount").is_number_unsigned());
  }
  EXPECT_EQ(evaluate_snapshot(extreme).deviceName, "Máy tính Windows");
}

}  // namespace
