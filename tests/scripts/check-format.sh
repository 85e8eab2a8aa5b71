#!/usr/bin/env bash
# Every C++ file of the project is laid out as .clang-format says: clang-format's dry run over the
# tracked .cpp, .hpp and .h files (those of src/ and tests/ where the tree is no git checkout),
# which names each file, line and change it would make. clang-format 14 only: another version lays
# some lines out otherwise.
#
# Usage: tests/scripts/check-format.sh CLANG-FORMAT [SOURCE-DIR]   (this checkout by default)
set -euo pipefail
clang_format=$1
src=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$src"

version=$("$clang_format" --version)
case $version in
  *"clang-format version 14."*) ;;
  *)
    echo "check-format: $clang_format is not clang-format 14: $version" >&2
    exit 1
    ;;
esac

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.hpp' '*.h')
else
  mapfile -d '' files < <(find src tests -name node_modules -prune -o -type f \
    \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 | sort -z)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "check-format: no C++ file found in $src" >&2
  exit 1
fi
"$clang_format" --style=file --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files as .clang-format says"
