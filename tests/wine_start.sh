#!/bin/sh
# Runs a test program under wine (the command given), once more when wine
# failed to start it: that is, when it ended in failure before it began a
# test, and so printed no "[ RUN      ]" line.  A test that began is never
# run again, whatever its end, and a second start is said in the log.
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$@" > "$out" 2>&1
status=$?
cat "$out"
if [ "$status" -ne 0 ] && ! grep -q '^\[ RUN      \]' "$out"; then
  echo "wine_start.sh: the test program ended with status $status before it began a test; wine failed to start it, so it is started again"
  "$@"
  exit
fi
exit "$status"
