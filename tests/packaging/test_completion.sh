#!/usr/bin/env bash
# The bash completion of vellorin-cli under bash itself: the commands after the program's name,
# the export formats after --as, a command's options after a dash.
set -euo pipefail
export PATH="$1:$PATH" ASAN_OPTIONS=detect_leaks=0
source "$2"
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vellorin_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
fail() { echo "FAIL: $*" >&2; exit 1; }

commands=$(complete_line vellorin-cli "")
for c in info build export dedupe formats convert html thumbnail; do
  [[ " $commands" == *" $c "* ]] || fail "'$c' is not offered after 'vellorin-cli ': $commands"
done
[[ $(complete_line vellorin-cli ex) == "export " ]] || fail "'ex' does not complete to export"

formats=$(complete_line vellorin-cli export --as "")
for f in ico icl bmp jpg png tif; do
  [[ " $formats" == *" $f "* ]] || fail "'$f' is not offered after --as: $formats"
done
[[ " $formats" != *" gif "* ]] || fail "gif is offered after --as but cannot be written"

options=$(complete_line vellorin-cli build --)
[[ " $options" == *" --dedupe "* && " $options" == *" --output "* ]] || fail "build options: $options"
echo "completion: all checks passed"
