#!/usr/bin/env bash
# The program's import table names only KnownDLLs, which Windows maps from its
# own list whatever lies beside the program. Any other DLL is delay-loaded
# (cmake/windows-libraries.cmake), so that it loads after main has limited the
# search to the system folder.
# Usage: known-dlls-test.sh OBJDUMP PROGRAM
set -euo pipefail
objdump=$1
program=$2
# Windows 10 and 11's KnownDLLs (the 64-bit ones), in lower case.
known=" advapi32 combase comdlg32 gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ole32 oleaut32
  psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32 "
known=${known//$'\n'/ }

names=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [ -z "$names" ]; then
  echo "FAIL no DLL named in the import table of $program"
  exit 1
fi
failures=0
for name in $names; do
  base=$(printf '%s' "${name%.[dD][lL][lL]}" | tr '[:upper:]' '[:lower:]')
  if [[ "$known" == *" $base "* ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name is not a KnownDLL"
    failures=$((failures + 1))
  fi
done
((failures == 0))
