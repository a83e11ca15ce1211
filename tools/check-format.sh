#!/usr/bin/env bash
# Fails when clang-format would change any tracked C++ file; prints the files and the first lines of the change.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
status=0
while IFS= read -r file; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "check-format: $file is not formatted (run: clang-format -i $file)" >&2
    diff -u "$file" <(clang-format "$file") | head -20 >&2 || true
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h')
[ $status -eq 0 ] && echo "check-format: every C++ file is formatted"
exit $status
