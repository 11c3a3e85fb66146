#!/usr/bin/env bash
# mirovan-host.exe under Wine loads MirovanMusic.dll from its plugins folder;
# without a .NET runtime of Wine's own, the plug-in does not start and says
# so with message 128, and no source class is registered.
#   check_host_info.sh <wine-run> <mirovan-host.exe>
set -uo pipefail
output=$("$1" "$2" info --log "$(dirname "$2")/host-info-test.log" 2>&1 | tr -d '\r')
status=$?
printf '%s\n' "$output"
fail() { echo "check_host_info: $*" >&2; exit 1; }
[ $status -eq 0 ] || fail "mirovan-host exited with status $status"
grep -q '^  MirovanMusic.dll: MirovanTV点歌插件 - MirovanTV点歌 (did not start)$' <<<"$output" ||
  fail "the plug-in's line is missing"
grep -q '^message box: 错误码128，' <<<"$output" || fail "message 128 was not shown"
grep -q '^source classes: 0$' <<<"$output" || fail "a source class was registered"
echo "host check OK"
