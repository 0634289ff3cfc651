#!/bin/sh
# Runs the hack and writes down how it ended, in $HOME/hack-status: the daemon ends the hack
# with a signal and never tells anyone its exit code.
"$@" &
hack=$!
trap 'kill -TERM $hack' TERM
trap 'kill -INT $hack' INT
trap 'kill -HUP $hack' HUP
wait $hack
status=$?
# A trapped signal ends the wait early: wait again until the hack itself has ended.
while kill -0 $hack 2>/dev/null; do
    wait $hack
    status=$?
done
# The wait a signal ended may have collected the hack's end all the same, and then gave
# 128 + the signal's number: one more wait gives the hack's own status (127 where that wait
# had given it already).
if [ $status -gt 128 ]; then
    wait $hack
    last=$?
    [ $last -ne 127 ] && status=$last
fi
echo $status > "$HOME/hack-status.new"
mv "$HOME/hack-status.new" "$HOME/hack-status"
