/*
 * Evaluates a snapshot into a HardwareReport. The CPU is classified, the check rows are built
 * (they may append next steps), and their statuses are counted. The counts then choose one of four
 * fixed verdicts, whose texts are copied in. The device name, OS fields, share url and product
 * list are filled after that.
 */
#include "engine/report.hpp"

#include <charconv>

#include "engine/cpu.hpp"
#include "engine/share.hpp"
#include "support/ascii.hpp"

namespace bq::engine {
namespace {

struct Verdict {
  std::string_view tone;
  std::string_view code;
  std::string_view badge;
  std::string_view headline;
  std::string_view advice;
  // Only the two READY verdicts carry a step. It is appended after any steps the check rows added.
  std::string_view step;  // empty: none
};

constexpr Verdict NOT_READY_VERDICT = {
    "error",
    "NOT_READY",
    "CHƯA ĐỦ ĐIỀU KIỆN CHÍNH THỨC",
    "Máy tính chưa đáp ứng đủ yêu cầu phần cứng Windows 11 Pro",
    "Có hạng mục phần cứng bắt buộc chưa đạt chuẩn Microsoft (xem các dòng màu đỏ bên dưới). Bạn có thể nâng cấp "
    "linh kiện, tiếp tục dùng Windows 10 bản quyền ổn định hoặc nhắn kỹ thuật Brindle Quay tư vấn phương án phù hợp "
    "nhất.",
    "",
};

constexpr Verdict NEEDS_BIOS_VERDICT = {
    "warning",
    "NEEDS_BIOS",
    "PHẦN CỨNG ĐẠT · CẦN CẤU HÌNH THÊM",
    "Máy đủ phần cứng chạy Windows 11 Pro — chỉ cần chỉnh thêm 1–2 mục",
    "CPU, RAM và ổ cứng của bạn đã đạt chuẩn! Chỉ cần bật TPM 2.0 / Secure Boot trong BIOS (hoặc dọn trống ổ C / "
    "chuyển GPT) theo tab Hướng dẫn bên trên là sẵn sàng cài đặt và kích hoạt Windows 11 Pro chính hãng.",
    "",
};

constexpr Verdict READY_ON_WIN11_VERDICT = {
    "pass",
    "READY",
    "ĐỦ ĐIỀU KIỆN 100% · ĐANG CHẠY WIN 11",
    "Máy tính đạt chuẩn 100% tiêu chuẩn Windows 11 Pro của Microsoft",
    "Toàn bộ 7 hạng mục phần cứng và bảo mật (CPU, TPM 2.0, UEFI/Secure Boot, RAM, Ổ cứng GPT, DirectX 12) đều đạt "
    "chuẩn. Bạn hoàn toàn yên tâm sử dụng hoặc nâng cấp lên Windows 11 Pro bản quyền chính hãng.",
    "Máy đã ở Windows 11 và đạt chuẩn 100% — nếu đang dùng bản Home hoặc chưa kích hoạt, bạn có thể nạp trực tiếp "
    "key Windows 11 Pro chính hãng không mất dữ liệu.",
};

constexpr Verdict READY_VERDICT = {
    "pass",
    "READY",
    "ĐỦ ĐIỀU KIỆN 100%",
    "Chúc mừng! Máy tính của bạn đủ điều kiện cài đặt Windows 11 Pro",
    "Toàn bộ 7 hạng mục phần cứng và bảo mật (CPU, TPM 2.0, UEFI/Secure Boot, RAM, Ổ cứng GPT, DirectX 12) đều đạt "
    "chuẩn chính thức của Microsoft.",
    "Bạn có thể nâng cấp trực tiếp từ Windows 10 lên Windows 11 Pro mà vẫn giữ nguyên dữ liệu, sau đó kích hoạt bản "
    "quyền chính hãng chuẩn VAT tại Brindle Quay.",
};

// One or more ASCII digits, optionally after a single "+", with a value that
// fits in 32 bits.
bool build_at_least(std::string_view os_build, std::uint32_t minimum) {
  // "+22631" reads as 22631. An empty string, "+", "22H2" or "-1" fails on the digit scan. A value
  // past 4294967295 fails through from_chars' out-of-range error instead of wrapping.
  if (os_build.starts_with('+')) os_build.remove_prefix(1);
  if (os_build.empty()) return false;
  for (const char c : os_build) {
    if (!support::is_ascii_digit(c)) return false;
  }
  std::uint32_t value = 0;
  const auto result = std::from_chars(os_build.data(), os_build.data() + os_build.size(), value);
  return result.ec == std::errc{} && value >= minimum;
}

bool already_on_win11(const RawHardwareSnapshot& snapshot) {
  // Either sign is enough: the caption holding "windows 11" in any ASCII case, or a plain build
  // number of 22000 or more.
  return support::contains(support::to_lower_ascii(snapshot.osCaption), "windows 11") ||
         build_at_least(snapshot.osBuild, 22000);
}

std::string device_name(const RawHardwareSnapshot& snapshot) {
  // Both names are joined by one space when both are non-empty. Otherwise whichever one is present
  // is used, and a fixed fallback name is used when neither is.
  if (!snapshot.manufacturer.empty() && !snapshot.model.empty()) return snapshot.manufacturer + " " + snapshot.model;
  if (!snapshot.manufacturer.empty()) return snapshot.manufacturer;
  if (!snapshot.model.empty()) return snapshot.model;
  return "Máy tính Windows";
}

std::uint64_t count_status(const std::vector<CheckRow>& rows, CheckStatus status) {
  std::uint64_t n = 0;
  for (const CheckRow& row : rows) n += row.status == status ? 1 : 0;
  return n;
}

}  // namespace

HardwareReport evaluate_snapshot(const RawHardwareSnapshot& snapshot) {
  HardwareReport report;
  const CpuAssessment cpu = classify_cpu(snapshot.cpuName);
  report.checks = build_check_rows(snapshot, cpu, report.nextSteps);
  report.passCount = count_status(report.checks, CheckStatus::pass);
  report.warnCount = count_status(report.checks, CheckStatus::warn);
  report.failCount = count_status(report.checks, CheckStatus::fail);
  report.alreadyOnWin11 = already_on_win11(snapshot);

  // The order decides the verdict. One failing row gives NOT_READY however many pass. With no
  // fails, any warning gives NEEDS_BIOS. Only with neither does alreadyOnWin11 choose between the
  // two READY wordings. For example, 6 pass, 1 warn and 0 fail gives NEEDS_BIOS.
  const Verdict& verdict = report.failCount > 0    ? NOT_READY_VERDICT
                           : report.warnCount > 0  ? NEEDS_BIOS_VERDICT
                           : report.alreadyOnWin11 ? READY_ON_WIN11_VERDICT
                                                   : READY_VERDICT;
  if (!verdict.step.empty()) report.nextSteps.emplace_back(verdict.step);
  report.verdictTone = verdict.tone;
  report.verdictCode = verdict.code;
  report.verdictBadge = verdict.badge;
  report.verdictHeadline = verdict.headline;
  report.verdictAdvice = verdict.advice;

  report.isWindows = true;
  report.isAdmin = snapshot.isAdmin;
  report.deviceName = device_name(snapshot);
  report.currentOs = snapshot.osCaption;
  report.osBuild = snapshot.osBuild;
  // Receives the report as filled so far. recommendedProducts is still empty at this point.
  report.shareUrl = build_share_url(report, snapshot);
  // Keyed on the exact code just set, so a NEEDS_BIOS report gets the Windows 11 list.
  report.recommendedProducts = recommended_products(report.verdictCode);
  return report;
}

}  // namespace bq::engine
