#!/usr/bin/env bash
# The plug-in DLL as the host needs it: the four functions exported under
# their plain names, and no MinGW run-time DLL imported (everything linked in).
#   check_plugin_binary.sh <objdump> <MirovanMusic.dll>
set -euo pipefail
objdump=$1
dll=$2
headers=$("$objdump" -p "$dll")

exports=$(printf '%s\n' "$headers" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -nE 's/^\s*\[\s*[0-9]+\]\s+(\S+)$/\1/p' | sort)
expected=$(printf '%s\n' GetPluginDescription GetPluginName LoadPlugin UnloadPlugin)
status=0
for name in $expected; do
  if ! grep -qx "$name" <<<"$exports"; then
    echo "missing export: $name"
    status=1
  fi
done
echo "exports: $(echo $exports)"

imports=$(printf '%s\n' "$headers" | sed -nE 's/^\s*DLL Name: (\S+)$/\1/p')
echo "imports: $(echo $imports)"
if grep -Eiq '^(libstdc\+\+|libgcc|libwinpthread)' <<<"$imports"; then
  echo "a MinGW run-time DLL is imported"
  status=1
fi
if [ $status -eq 0 ]; then echo "plug-in binary OK"; fi
exit $status
