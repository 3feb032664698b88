#!/bin/sh
# Runs a test program under wine (the command given), once more when wine
# failed to start it: that is, when it ended in failure before it began a
# test, and so printed no "[ RUN      ]" line.  A test that began is never
# run again, whatever its end.  A second start is said on standard error,
# after what the first one printed; standard output then holds only what
# the second one prints, as the listing of the tests needs.
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
"$@" > "$out" 2> "$err"
status=$?
if [ "$status" -ne 0 ] && ! grep -q '^\[ RUN      \]' "$out"; then
  cat "$out" "$err" >&2
  echo "wine_start.sh: the test program ended with status $status before it began a test; wine failed to start it, so it is started again" >&2
  "$@"
  exit
fi
cat "$out"
cat "$err" >&2
exit "$status"
