#!/usr/bin/env bash
# The program's manifest names Windows 8.1, where a program that imports a
# function the system lacks does not start at all ("entry point not found"):
# its import tables hold none of the functions below, which came with
# Windows 10 or later. The program looks up those it can use at run time.
# CONTROL imports some of them on purpose: the check must see them there.
# Usage: windows-8.1-imports.sh OBJDUMP PROGRAM CONTROL
set -euo pipefail
objdump=$1
program=$2
control=$3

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
    echo "windows-8.1-imports: no import of CreateWindowExW read from $1: objdump's output was not understood" >&2
    exit 2
  fi
  local name
  for name in "${newer[@]}"; do
    grep "!$name\$" <<<"$list" || true
  done
}

found=$(newer_imports "$control")
if [ -z "$found" ]; then
  echo "windows-8.1-imports: $control imports newer functions on purpose, and none was found" >&2
  exit 1
fi
found=$(newer_imports "$program")
if [ -n "$found" ]; then
  echo "windows-8.1-imports: $program imports functions that Windows 8.1 lacks:" >&2
  echo "$found" >&2
  exit 1
fi
echo "windows-8.1-imports: $program imports none of ${#newer[@]} functions newer than Windows 8.1"
