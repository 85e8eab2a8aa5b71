#!/usr/bin/env bash
# What the program's import tables ask of Windows before main runs.
#
# 1. Only KnownDLLs, which Windows maps from its own list whatever lies beside
#    the program. Any other DLL is delay-loaded (cmake/windows-libraries.cmake),
#    so that it loads after main has limited the search to the system folder.
# 2. None of the functions below, which came with Windows 10 or later: the
#    manifest names Windows 8.1, where a program that imports a function the
#    system lacks does not start at all ("entry point not found"). The program
#    looks up those it can use at run time. CONTROL imports some of them on
#    purpose: the check must see them there.
# Usage: program-imports.sh OBJDUMP PROGRAM CONTROL
set -euo pipefail
objdump=$1
program=$2
control=$3

# Windows 10 and 11's KnownDLLs (the 64-bit ones), in lower case.
known=" advapi32 combase comdlg32 gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ole32 oleaut32
  psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32 "
known=${known//$'\n'/ }

newer=(
  # user32, per-monitor DPI (Windows 10, 1607 to 1803)
  AdjustWindowRectExForDpi AreDpiAwarenessContextsEqual EnableNonClientDpiScaling GetAwarenessFromDpiAwarenessContext
  GetDialogControlDpiChangeBehavior GetDialogDpiChangeBehavior GetDpiForSystem GetDpiForWindow
  GetDpiFromDpiAwarenessContext GetSystemDpiForProcess GetSystemMetricsForDpi GetThreadDpiAwarenessContext
  GetThreadDpiHostingBehavior GetWindowDpiAwarenessContext GetWindowDpiHostingBehavior IsValidDpiAwarenessContext
  SetDialogControlDpiChangeBehavior SetDialogDpiChangeBehavior SetProcessDpiAwarenessContext
  SetThreadDpiAwarenessContext SetThreadDpiHostingBehavior SystemParametersInfoForDpi
  # shcore (Windows 10)
  GetDpiForShellUIComponent
  # kernel32 (Windows 10 and 11)
  ClosePseudoConsole CompareObjectHandles CreatePseudoConsole GetIntegratedDisplaySize GetMachineTypeAttributes
  GetOsSafeBootMode GetProcessDefaultCpuSets GetSystemCpuSetInformation GetTempPath2A GetTempPath2W
  GetThreadDescription GetThreadSelectedCpuSets MapViewOfFile3 QueryVirtualMemoryInformation ResizePseudoConsole
  SetProcessDefaultCpuSets SetProcessDynamicEHContinuationTargets SetThreadDescription SetThreadSelectedCpuSets
  VirtualAlloc2 VirtualAllocFromApp
  # bcrypt (Windows 10)
  BCryptHash
)

# "DLL!Function" for each function the import tables name.
imports() {
  "$objdump" -p "$1" | awk '
    /^[ \t]*DLL Name:/ { dll = $3; next }
    dll != "" && /^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_]/ { print dll "!" $3; next }
    /^[^ \t]/ { dll = "" }'
}

# The functions of the list that `1` imports, one a line.
newer_imports() {
  local list
  list=$(imports "$1")
  if ! grep -q '!CreateWindowExW$' <<<"$list"; then
    echo "program-imports: no import of CreateWindowExW read from $1: objdump's output was not understood" >&2
    exit 2
  fi
  local name
  for name in "${newer[@]}"; do
    grep "!$name\$" <<<"$list" || true
  done
}

failures=0
for name in $(imports "$program" | cut -d'!' -f1 | sort -u); do
  base=$(printf '%s' "${name%.[dD][lL][lL]}" | tr '[:upper:]' '[:lower:]')
  if [[ "$known" != *" $base "* ]]; then
    echo "program-imports: $program imports $name, which is not a KnownDLL" >&2
    failures=$((failures + 1))
  fi
done

if [ -z "$(newer_imports "$control")" ]; then
  echo "program-imports: $control imports newer functions on purpose, and none was found" >&2
  exit 1
fi
found=$(newer_imports "$program")
if [ -n "$found" ]; then
  echo "program-imports: $program imports functions that Windows 8.1 lacks:" >&2
  echo "$found" >&2
  failures=$((failures + 1))
fi
((failures == 0)) || exit 1
echo "program-imports: $program imports from KnownDLLs only, and none of ${#newer[@]} functions newer than Windows 8.1"
