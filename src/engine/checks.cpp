/*
 * Turns one hardware snapshot and the processor classifier's verdict into seven report rows. Each
 * row gets fixed id, label and requirement texts from row, then a detected text, then a status,
 * status label and detail, which decide sets together. build_check_rows calls one builder per
 * requirement in a fixed order and hands them one shared next_steps vector. The tpm, secure_boot,
 * ram, storage and os_arch builders may append advice to it, so the advice comes out in row order.
 * Inside each builder the conditions are tested top down, and the first one that matches decides
 * the row.
 */
#include "engine/checks.hpp"

#include <fmt/format.h>

#include "support/ascii.hpp"
#include "support/number_format.hpp"
#include "support/utf8.hpp"

namespace bq::engine {

namespace {

using support::contains;
using support::equals_ignore_ascii_case;
using support::format_fixed;

// A row with its fixed texts; the caller fills in the rest.
CheckRow row(std::string_view id, std::string_view label, std::string_view requirement) {
  CheckRow r;
  r.id = id;
  r.label = label;
  r.requirement = requirement;
  return r;
}

// Every builder writes status, label and detail through this one call. The detail is moved in, so
// callers pass a freshly built string.
void decide(CheckRow& r, CheckStatus status, std::string_view status_label, std::string detail) {
  r.status = status;
  r.statusLabel = status_label;
  r.detail = std::move(detail);
}

CheckRow cpu_row(const RawHardwareSnapshot& s, const CpuAssessment& cpu) {
  CheckRow r = row("cpu", "Bộ vi xử lý (CPU)", "≥ 2 nhân, 1 GHz, 64-bit, thuộc danh sách hỗ trợ Microsoft");
  // Converts MHz to GHz with two decimals, e.g. 2400 MHz gives "2.40". The same text serves both
  // the detected line and the failure detail.
  const std::string ghz = format_fixed(s.cpuMaxMhz / 1000.0, 2);
  // An empty CPU name shows the fixed unknown text instead of a line of counts and clock speed.
  r.detected = s.cpuName.empty()
                   ? std::string("Không xác định")
                   : fmt::format("{} ({} nhân / {} luồng · {} GHz)", s.cpuName, s.cpuCores, s.cpuThreads, ghz);
  // The basic minimum is checked before the model verdict. Fewer than two cores, under 1000 MHz or
  // an address width below 64 fails the row whatever the classifier said. For example, a 4-core
  // 3000 MHz CPU reporting width 32 fails here.
  if (s.cpuCores < 2 || s.cpuMaxMhz < 1000 || s.cpuAddressWidth < 64) {
    decide(r, CheckStatus::fail, "Không đạt",
           fmt::format("Yêu cầu tối thiểu 2 nhân, 1 GHz, 64-bit. Máy hiện có {} nhân, {} GHz, {}-bit.", s.cpuCores, ghz,
                       s.cpuAddressWidth));
    return r;
  }
  // Past the minimum, the row takes the classifier's outcome and uses its sentence as the detail;
  // only the status label is chosen here.
  switch (cpu.outcome) {
    case CpuOutcome::pass: decide(r, CheckStatus::pass, "Đạt chuẩn", cpu.text); break;
    case CpuOutcome::fail: decide(r, CheckStatus::fail, "Chưa hỗ trợ", cpu.text); break;
    case CpuOutcome::warn: decide(r, CheckStatus::warn, "Cần xác minh", cpu.text); break;
  }
  return r;
}

// Consults the classifier's outcome, not the cpu row's status: a processor
// that misses the basic test but is a supported model still has firmware TPM.
CheckRow tpm_row(const RawHardwareSnapshot& s, CpuOutcome cpu, std::vector<std::string>& next_steps) {
  CheckRow r = row("tpm", "Chip bảo mật TPM 2.0", "Trusted Platform Module (TPM) phiên bản 2.0");
  // Keeps the text before the first comma, e.g. "2.0, 0, 1.38" gives "2.0".
  const std::string version = tpm_version(s.tpmSpecVersion);
  // Only a present TPM whose version starts with "2." counts as 2.0. A "1.x" version goes to the
  // third branch; anything else goes to the last two.
  const bool two = s.tpmPresent && version.starts_with("2.");
  // Either the enabled flag or the ready flag is enough for a pass.
  if (two && (s.tpmEnabled || s.tpmReady)) {
    r.detected = fmt::format("TPM {} (Đang bật & Sẵn sàng)", version);
    decide(r, CheckStatus::pass, "Đạt chuẩn",
           "Chip bảo mật TPM 2.0 đã kích hoạt sẵn sàng cho Windows 11 Pro & BitLocker.");
  } else if (two) {
    r.detected = fmt::format("TPM {} (Đang tắt)", version);
    decide(r, CheckStatus::warn, "Cần bật trong BIOS",
           "Máy đã có sẵn phần cứng TPM 2.0 nhưng đang tắt trong BIOS. Chỉ cần bật lên là đạt chuẩn.");
    next_steps.emplace_back("Vào BIOS/UEFI bật Intel PTT (máy Intel) hoặc AMD fTPM (máy AMD) để kích hoạt TPM 2.0.");
  } else if (s.tpmPresent && version.starts_with("1.")) {
    r.detected = fmt::format("TPM {}", version);
    decide(r, CheckStatus::fail, "Không đạt (TPM 1.2)",
           "Windows 11 yêu cầu bắt buộc TPM 2.0. Máy hiện chỉ ghi nhận TPM 1.2.");
  } else if (cpu == CpuOutcome::pass) {
    r.detected = "Chưa phát hiện TPM (có thể đang tắt trong BIOS)";
    decide(r, CheckStatus::warn, "Chưa bật trong BIOS",
           "CPU đời mới của bạn tích hợp sẵn TPM 2.0 (Intel PTT / AMD fTPM) nhưng đang tắt trong BIOS. Bật lên "
           "trong 1 phút là đạt.");
    next_steps.emplace_back(
        "CPU máy bạn có tích hợp sẵn fTPM/PTT — hãy vào BIOS bật 'Intel Platform Trust Technology (PTT)' hoặc "
        "'AMD fTPM'.");
  } else {
    r.detected = "Không có TPM 2.0";
    decide(r, CheckStatus::fail, "Không tìm thấy",
           "Hệ thống không ghi nhận chip TPM 2.0 (hoặc đã bị vô hiệu hóa hoàn toàn trên mainboard đời cũ).");
  }
  return r;
}

CheckRow secure_boot_row(const RawHardwareSnapshot& s, std::vector<std::string>& next_steps) {
  CheckRow r = row("secure_boot", "UEFI & Secure Boot", "Firmware UEFI, hỗ trợ Secure Boot");
  // Firmware type and Secure Boot state are compared ignoring ASCII case, so "UEFI" and "uefi"
  // both match.
  const bool uefi = equals_ignore_ascii_case(s.firmwareType, "uefi");
  if (uefi && equals_ignore_ascii_case(s.secureBoot, "enabled")) {
    r.detected = "UEFI · Secure Boot đang bật";
    decide(r, CheckStatus::pass, "Đạt chuẩn",
           "Hệ thống khởi động chuẩn UEFI với Secure Boot đã bật đúng yêu cầu Microsoft.");
  } else if (uefi && equals_ignore_ascii_case(s.secureBoot, "disabled")) {
    r.detected = "UEFI · Secure Boot đang tắt";
    decide(r, CheckStatus::warn, "Cần bật Secure Boot",
           "Máy đã hỗ trợ chuẩn UEFI, chỉ cần vào BIOS bật mục Secure Boot lên là đạt 100%.");
    next_steps.emplace_back("Vào BIOS > tab Boot/Security > chuyển 'Secure Boot' sang Enabled.");
  } else if (equals_ignore_ascii_case(s.firmwareType, "legacy")) {
    r.detected = "Legacy BIOS · Không hỗ trợ Secure Boot";
    decide(r, CheckStatus::warn, "Đang ở Legacy BIOS",
           "Windows 11 yêu cầu chuẩn khởi động UEFI có Secure Boot. Đa số máy vẫn chuyển sang UEFI/GPT được mà không "
           "mất dữ liệu.");
    next_steps.emplace_back(
        "Chuyển chuẩn ổ đĩa từ MBR sang GPT (bằng lệnh mbr2gpt) rồi đổi BIOS từ Legacy sang UEFI + bật Secure Boot.");
  } else {
    // Unrecognised firmware or Secure Boot values are shown raw in the detected text.
    r.detected = fmt::format("{} · Secure Boot: {}", s.firmwareType, s.secureBoot);
    decide(r, CheckStatus::warn, "Cần kiểm tra BIOS",
           "Chưa đọc được trạng thái Secure Boot. Hãy kiểm tra trong msinfo32 hoặc BIOS.");
  }
  return r;
}

CheckRow ram_row(const RawHardwareSnapshot& s, std::vector<std::string>& next_steps) {
  CheckRow r = row("ram", "Bộ nhớ RAM", "Tối thiểu 4 GB (khuyên dùng ≥ 8 GB)");
  // One decimal, e.g. 7.94 GB shows as "7.9".
  const std::string gb = format_fixed(s.ramGb, 1);
  r.detected = fmt::format("{} GB", gb);
  if (s.ramGb >= 8.0) {
    decide(r, CheckStatus::pass, "Đạt chuẩn (Tốt)",
           "Dung lượng RAM từ 8 GB trở lên giúp Windows 11 Pro và Office chạy mượt mà.");
  } else if (s.ramGb >= 3.8) {
    decide(r, CheckStatus::pass, "Đạt tối thiểu",
           "Đạt mức tối thiểu 4 GB của Microsoft (khuyên nâng cấp lên 8 GB để dùng văn phòng mượt hơn).");
  } else {
    decide(r, CheckStatus::fail, "Không đạt",
           fmt::format("Máy hiện chỉ có {} GB RAM, thấp hơn mức bắt buộc 4 GB của Windows 11.", gb));
    next_steps.emplace_back("Nâng cấp RAM lên tối thiểu 4 GB (khuyên dùng 8 GB) trước khi cài Windows 11 Pro.");
  }
  return r;
}

CheckRow storage_row(const RawHardwareSnapshot& s, std::vector<std::string>& next_steps) {
  CheckRow r = row("storage", "Ổ cứng & Phân vùng", "Ổ đĩa ≥ 64 GB · Chuẩn GPT · Trống ≥ 20 GB");
  // Whole gigabytes, no decimals, for the detected line and the MBR and pass details.
  const std::string total = format_fixed(s.diskTotalGb, 0);
  const std::string free = format_fixed(s.diskFreeGb, 0);
  // "GPT" for any casing of gpt, otherwise the raw text. It is used only in the detail texts; the
  // detected line shows the raw partition style.
  const std::string_view style =
      equals_ignore_ascii_case(s.partitionStyle, "gpt") ? std::string_view("GPT") : s.partitionStyle;
  r.detected = fmt::format("{} GB (Trống {} GB) · {}", total, free, s.partitionStyle);
  // Order is size, then MBR, then free space. A 50 GB disk fails on size even if it is also MBR
  // and nearly full, and an MBR disk warns without its free space being tested. The MBR branch
  // appends no next step.
  if (s.diskTotalGb < 64.0) {
    decide(
        r, CheckStatus::fail, "Không đạt",
        fmt::format("Ổ đĩa hệ thống chỉ có {} GB, thấp hơn yêu cầu tối thiểu 64 GB.", format_fixed(s.diskTotalGb, 1)));
    next_steps.emplace_back("Nâng cấp ổ cứng SSD tối thiểu 128 GB (yêu cầu tối thiểu 64 GB) để cài Windows 11.");
  } else if (equals_ignore_ascii_case(s.partitionStyle, "mbr")) {
    decide(r, CheckStatus::warn, "Cần chuyển GPT",
           fmt::format("Dung lượng đạt chuẩn ({} GB, còn trống {} GB), nhưng ổ đĩa đang ở chuẩn MBR — cần chuyển sang "
                       "GPT để boot UEFI.",
                       total, free));
  } else if (s.diskFreeGb < 20.0) {
    decide(r, CheckStatus::warn, "Ổ C: sắp đầy",
           fmt::format("Tổng dung lượng đạt chuẩn ({} GB · {}), nhưng ổ C: chỉ còn trống {} GB — nên dọn trống tối "
                       "thiểu 20 GB để nâng cấp.",
                       total, style, format_fixed(s.diskFreeGb, 1)));
    next_steps.emplace_back(
        "Giải phóng thêm dung lượng ổ C: (tối thiểu trống 20–25 GB) trước khi chạy bộ nâng cấp Windows 11.");
  } else {
    decide(
        r, CheckStatus::pass, "Đạt chuẩn",
        fmt::format("Ổ đĩa hệ thống đạt chuẩn dung lượng ({} GB, trống {} GB) và phân vùng {}.", total, free, style));
  }
  return r;
}

CheckRow gpu_display_row(const RawHardwareSnapshot& s) {
  CheckRow r = row("gpu_display", "Đồ họa & Màn hình", "DirectX 12 / WDDM 2.0 · Màn hình ≥ 720p (1280×720)");
  // A width of 0 means the resolution is unknown: never a warning.
  r.detected = s.screenWidth != 0 ? fmt::format("{} · {}×{}", s.gpuName, s.screenWidth, s.screenHeight) : s.gpuName;
  // Any WDDM text containing "1.x" fails whatever the resolution; other version texts are not
  // parsed.
  if (contains(s.wddmVersion, "1.x")) {
    decide(r, CheckStatus::fail, "Driver đời cũ",
           fmt::format("Card đồ họa {} đang chạy {}, Windows 11 yêu cầu DirectX 12 / WDDM 2.0 trở lên.", s.gpuName,
                       s.wddmVersion));
  } else if (s.screenWidth != 0 && (s.screenWidth < 1280 || s.screenHeight < 720)) {
    decide(r, CheckStatus::warn, "Độ phân giải thấp",
           fmt::format("Màn hình đang đặt {}x{} (yêu cầu tối thiểu HD 1280x720).", s.screenWidth, s.screenHeight));
  } else {
    // An empty WDDM text is shown as "DirectX 12" in the pass detail.
    const std::string_view driver = s.wddmVersion.empty() ? std::string_view("DirectX 12") : s.wddmVersion;
    decide(r, CheckStatus::pass, "Đạt chuẩn",
           fmt::format("Đồ họa {} ({}) và màn hình {}x{} đáp ứng tốt Windows 11.", s.gpuName, driver, s.screenWidth,
                       s.screenHeight));
  }
  return r;
}

CheckRow os_arch_row(const RawHardwareSnapshot& s, std::vector<std::string>& next_steps) {
  CheckRow r = row("os_arch", "Kiến trúc Hệ điều hành", "Hệ điều hành 64-bit (x64 hoặc ARM64)");
  r.detected = fmt::format("{} ({})", s.osCaption, s.osArch);
  // Any architecture text containing "64" passes, e.g. "64-bit" or "ARM64". Everything else,
  // including an empty text, warns rather than fails.
  if (contains(s.osArch, "64")) {
    decide(r, CheckStatus::pass, "Đạt chuẩn",
           fmt::format("Đang chạy {} ({}) — hỗ trợ nâng cấp trực tiếp lên Windows 11 Pro.", s.osCaption, s.osArch));
  } else {
    decide(r, CheckStatus::warn, "Đang ở 32-bit",
           "Hệ điều hành hiện tại là 32-bit. Nếu CPU hỗ trợ 64-bit, bạn cần cài mới Windows 11 Pro 64-bit từ USB.");
    next_steps.emplace_back(
        "Windows 11 chỉ có bản 64-bit — cần sao lưu dữ liệu và cài mới Windows 11 Pro 64-bit thay vì nâng cấp đè.");
  }
  return r;
}

}  // namespace

std::string tpm_version(std::string_view tpm_spec_version) {
  // find gives npos when there is no comma, and substr(0, npos) then keeps the whole text before
  // trimming.
  return std::string(support::trim_white_space(tpm_spec_version.substr(0, tpm_spec_version.find(','))));
}

std::vector<CheckRow> build_check_rows(const RawHardwareSnapshot& snapshot, const CpuAssessment& cpu,
                                       std::vector<std::string>& next_steps) {
  std::vector<CheckRow> rows;
  // One slot per builder called below.
  rows.reserve(7);
  // The calls run in this order so that next_steps entries follow row order. The cpu and
  // gpu_display builders add none.
  rows.push_back(cpu_row(snapshot, cpu));
  // The TPM row needs only the classifier's outcome, not the cpu row's status.
  rows.push_back(tpm_row(snapshot, cpu.outcome, next_steps));
  rows.push_back(secure_boot_row(snapshot, next_steps));
  rows.push_back(ram_row(snapshot, next_steps));
  rows.push_back(storage_row(snapshot, next_steps));
  rows.push_back(gpu_display_row(snapshot));
  rows.push_back(os_arch_row(snapshot, next_steps));
  return rows;
}

}  // namespace bq::engine
