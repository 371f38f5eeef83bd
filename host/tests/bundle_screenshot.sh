#!/usr/bin/env bash
# Runs the bundle test (bundle_test.cpp) under Wine on the test display and takes a screenshot of
# the display each time it asks ("screenshot"), answering "taken" once the file is written.
# Usage: bundle_screenshot.sh BUNDLE_TEST.exe SHOT.png
set -uo pipefail
test_program=$1 shot=$2
# The project's Wine prefix and quiet settings; the display is the one the test run started.
source "$(dirname "$0")/../../scripts/wine-env"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under scripts/test or after tw_wine_start"; exit 1; }
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
TW_BUNDLE_SCREENSHOT=$(winepath -w "$shot") || { echo "winepath failed"; exit 1; }
export TW_BUNDLE_SCREENSHOT

coproc TEST { wine "$test_program" 2>&1; }
# Bash unsets TEST and TEST_PID once the coprocess has ended, which it may have before they are
# read below: keep the pid and copies of both pipe ends.
test_pid=$TEST_PID
exec {to_test}>&"${TEST[1]}" {from_test}<&"${TEST[0]}"

shots=0
while IFS= read -r -t 150 line <&"$from_test"; do
  line=${line%$'\r'}
  if [ "$line" = screenshot ]; then
    shots=$((shots + 1))
    if import -window root "$shot"; then echo taken >&"$to_test"; else echo failed >&"$to_test"; fi
  else
    echo "$line"
  fi
done
echo "screenshots taken: $shots (the last: $shot)"
exec {to_test}>&- {from_test}<&-
wait "$test_pid"
