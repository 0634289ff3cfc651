#!/usr/bin/env bash
# scripts/package.sh on a machine that has nothing of what it uses: before it runs any of it,
# it installs the packages those commands come from, as the other two commands install theirs.
# dpkg-query and apt-get are stand-ins: the first finds nothing installed, the second writes
# down what it is asked for and stops the script there; the commands themselves are stand-ins
# that write down that they ran too early.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=(dpkg-buildflags dpkg-shlibdeps lintian file desktop-file-validate)
needed=()
for command in "${commands[@]}"; do
    path=$(command -v "$command") || { echo "no $command here to find its package by" >&2; exit 1; }
    needed+=("$(dpkg -S "$(readlink -f "$path")" | cut -d: -f1)")
done

mkdir "$work/bin"
for command in "${commands[@]}" cmake cpack; do
    printf '#!/bin/sh\necho "%s ran before anything was installed" >> "%s/log"\nexit 3\n' \
        "$command" "$work" > "$work/bin/$command"
done
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >> "%s/log"\n[ "$1" = install ] && exit 1\nexit 0\n' \
    "$work" > "$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin"/*

PATH="$work/bin:$PATH" bash "$source/scripts/package.sh" >/dev/null 2>&1 || true
log=$(cat "$work/log" 2>/dev/null || true)
failed=0
if grep -q 'ran before' <<<"$log"; then
    echo "package.sh ran a command before installing it:"; echo "$log"; failed=1
fi
install=$(grep '^apt-get .*install' <<<"$log" || true)
for package in "${needed[@]}"; do
    grep -qw -- "$package" <<<"$install" || { echo "package.sh did not install $package"; failed=1; }
done
[ "$failed" = 0 ] && echo "package.sh installs ${needed[*]} first"
exit "$failed"
