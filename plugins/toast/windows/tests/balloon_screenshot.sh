#!/usr/bin/env bash
# Runs balloon_probe.exe under Wine on the test display, takes a screenshot while its balloon is up
# and checks that the balloon is drawn there and that no icon stays behind afterwards.
# Usage: balloon_screenshot.sh PROBE.exe SHOT.png
set -uo pipefail
probe=$1 shot=$2
# The project's Wine prefix and quiet settings; the display is the one the test run started.
source "$(dirname "$0")/../../../../scripts/wine-env"
[ -n "${DISPLAY:-}" ] || { echo "no display: run under scripts/test or after tw_wine_start"; exit 1; }
mkdir -p "$(dirname "$shot")"
rm -f "$shot"

coproc PROBE { wine "$probe" 2>&1; }
# Bash unsets PROBE and PROBE_PID once the coprocess has ended: keep the pid and copies of both
# pipe ends.
probe_pid=$PROBE_PID
exec {to_probe}>&"${PROBE[1]}" {from_probe}<&"${PROBE[0]}"

read_line() { # prefix: reads the probe's lines until one starts with prefix
  local line
  while IFS= read -r -t 60 line <&"$from_probe"; do
    line=${line%$'\r'}
    echo "probe: $line"
    [[ $line == "$1"* ]] && { REPLY=$line; return 0; }
    [[ $line == failed:* ]] && return 1
  done
  return 1
}

status=0
if read_line "balloon "; then
  read -r _ x y w h <<<"$REPLY"
  import -window root "$shot"
  echo "screenshot: $shot (balloon at ${w}x${h}+${x}+${y})"
  # A balloon is a light box with dark text: mostly bright where the probe says it is.
  mean=$(convert "$shot" -crop "${w}x${h}+${x}+${y}" -colorspace Gray -format "%[fx:mean]" info:)
  echo "balloon brightness: $mean"
  awk -v m="$mean" 'BEGIN { exit !(m > 0.5) }' || { echo "the balloon is not on the screenshot"; status=1; }
  echo go >&"$to_probe"
  read_line "icon hidden" || { echo "the icon stayed in view"; status=1; }
else
  echo "no balloon"; status=1
fi
exec {to_probe}>&- {from_probe}<&-
wait "$probe_pid" || status=1
exit $status
