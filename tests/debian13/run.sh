#!/usr/bin/env bash
# The README's two commands on a fresh Debian 13 ("trixie"): a root made by debootstrap from
# this machine's own Debian mirror, with the machine's certificate authorities, and the
# project cloned into it at its committed HEAD. There, without a display, `make run` must
# build the program and end with its one line "varlo: cannot open a window (...)" and status
# 1; then `make test` must pass. Run as root (make test-debian13 does).
#
#   run.sh test DIR JOBS RUN_DIR
#                          the root in DIR/root, made once and kept, so that a later run
#                          reuses its installed packages; each run clones the project afresh
#   run.sh remove DIR      deletes DIR, once nothing is mounted in it
#
# What this mounts in the root (/proc, /sys, /dev, /dev/pts, /dev/shm) is unmounted on the
# way out, whether the run passes, fails or is interrupted, after the processes still running
# in the root are ended. DIR is never deleted while anything is mounted in it: that would
# reach the machine's own /dev.
set -euo pipefail
shopt -s nullglob

SUITE=trixie
MOUNTS=(proc sys dev dev/pts dev/shm)
INSIDE_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
CLONE=/work/varlo

die() {
  echo "test-debian13: $*" >&2
  exit 1
}

[ $# -ge 2 ] || die "usage: run.sh test DIR JOBS RUN_DIR | run.sh remove DIR"
command=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
root=$dir/root
case $dir in *[[:space:]]*) die "$dir: a folder whose path has no spaces is needed (mount points)" ;; esac
[ "$(id -u)" = 0 ] || die "debootstrap, mount and chroot need root"

# One run at a time per folder: another would unmount this one's mounts.
exec 9> "$dir/lock"
flock -n 9 || die "another run is using $dir"

# The mount points at or under the root, deepest first.
mounts_in_root() {
  awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r
}

# Ends the processes whose root directory is this root (a test's server, a browser left by an
# interrupted run): TERM, then KILL for any still there after 10 seconds.
end_processes_in_root() {
  local signal pids pid tries
  for signal in TERM KILL; do
    pids=()
    for pid in /proc/[0-9]*; do
      [ "$(readlink "$pid/root" 2> /dev/null)" = "$root" ] && pids+=("${pid#/proc/}")
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill -s "$signal" "${pids[@]}" 2> /dev/null || true
    for ((tries = 0; tries < 100; tries++)); do
      pids=("${pids[@]}")
      for pid in "${!pids[@]}"; do
        [ -e "/proc/${pids[$pid]}" ] || unset "pids[$pid]"
      done
      [ ${#pids[@]} -gt 0 ] || return 0
      sleep 0.1
    done
  done
}

unmount_root() {
  local target
  end_processes_in_root
  for target in $(mounts_in_root); do
    umount "$target" || umount --lazy "$target"
  done
  [ -z "$(mounts_in_root)" ] || die "still mounted in $root: $(mounts_in_root | tr '\n' ' ')"
}

remove_dir() {
  unmount_root
  # --one-file-system: even a mount this missed is not crossed.
  rm -rf --one-file-system "$dir"
}

if [ "$command" = remove ]; then
  remove_dir
  exit 0
fi
[ "$command" = test ] && [ $# = 4 ] || die "usage: run.sh test DIR JOBS RUN_DIR | run.sh remove DIR"
jobs=$3
run_dir=$4 # where make run builds the program, relative to the project
project=$(cd "$(dirname "$0")/../.." && pwd)

# The machine's Debian mirror: the first source of a plain suite (not -security, -updates or
# -backports), from /etc/apt/sources.list.d/debian.sources or else /etc/apt/sources.list.
mirror=
if [ -r /etc/apt/sources.list.d/debian.sources ]; then
  mirror=$(awk -v RS= '{
      uri = ""; plain = 0; n = split($0, line, "\n")
      for (i = 1; i <= n; i++) {
        m = split(line[i], word, /[ \t]+/)
        if (word[1] == "URIs:") uri = word[2]
        if (word[1] == "Suites:") for (j = 2; j <= m; j++) if (word[j] !~ /-/) plain = 1
      }
      if (uri != "" && plain) { print uri; exit }
    }' /etc/apt/sources.list.d/debian.sources)
fi
if [ -z "$mirror" ] && [ -r /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) !~ /-/) { print $i; exit }
    }' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || die "no Debian mirror in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"

# The command in the background now (debootstrap, or chroot under tee), ended on the way out.
child=
trap 'exit 130' INT
trap 'exit 143' TERM
trap '[ -z "$child" ] || kill "$child" 2> /dev/null; unmount_root' EXIT

# Runs "$@" in the background and waits for it, so that an interrupt is handled at once.
run_waited() {
  local status=0
  "$@" &
  child=$!
  wait "$child" || status=$?
  child=
  return "$status"
}

logs=$dir/logs
mkdir -p "$logs"
times=()
started=$SECONDS

# Runs "$2" (bash) in the root with a clean environment, its output also in $logs/$1.log.
inside() {
  run_waited bash -c 'set -o pipefail; chroot "$0" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb PATH="$1" \
    NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt bash -c "$2" 2>&1 | tee "$3"' \
    "$root" "$INSIDE_PATH" "$2" "$logs/$1.log"
}

step_done() {
  times+=("$(printf '%-26s %3d min %02d s' "$1" $(((SECONDS - $2) / 60)) $(((SECONDS - $2) % 60)))")
}

# The root, made once: a root whose debootstrap did not finish is made again.
if [ ! -e "$dir/bootstrapped" ]; then
  unmount_root
  rm -rf --one-file-system "$root"
  echo "test-debian13: debootstrap $SUITE from $mirror into $root"
  t=$SECONDS
  run_waited debootstrap --variant=minbase --include=ca-certificates,make "$SUITE" "$root" "$mirror" \
    > "$logs/debootstrap.log" 2>&1 || { tail -n 20 "$logs/debootstrap.log"; die "debootstrap failed (log: $logs/debootstrap.log)"; }
  touch "$dir/bootstrapped"
  step_done debootstrap "$t"
fi

printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$SUITE" "$mirror" "$SUITE" > "$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
for crt in /usr/local/share/ca-certificates/*.crt; do
  cp "$crt" "$root/usr/local/share/ca-certificates/"
done

# The committed HEAD, cloned afresh (safe.directory: under sudo the project is another user's).
rm -rf --one-file-system "$root$CLONE"
git -c safe.directory='*' clone -q "$project" "$root$CLONE"
head=$(git -C "$project" rev-parse HEAD)
[ "$(git -C "$root$CLONE" rev-parse HEAD)" = "$head" ] || die "the clone is not at HEAD $head"
[ -z "$(git -C "$project" status --porcelain --untracked-files=no)" ] ||
  echo "test-debian13: uncommitted changes are not part of the run"
echo "test-debian13: $head in $root$CLONE"

for target in "${MOUNTS[@]}"; do
  mount --bind "/$target" "$root/$target"
done
inside certificates 'update-ca-certificates > /dev/null'

# make run without a display: the program builds, starts and ends with its one line.
t=$SECONDS
if inside make-run "cd $CLONE && make run JOBS=$jobs"; then
  die "make run succeeded without a display"
fi
inside no-display "cd $CLONE && { $run_dir/varlo > /tmp/stdout 2> /tmp/stderr; echo \$?; cat /tmp/stdout /tmp/stderr; }" > /dev/null
mapfile -t ran < "$logs/no-display.log"
[ "${#ran[@]}" = 2 ] && [ "${ran[0]}" = 1 ] && [[ ${ran[1]} == "varlo: cannot open a window ("* ]] ||
  die "without a display the program must print one line \"varlo: cannot open a window (...)\" and exit with status 1; it printed (status first): $(printf '%s | ' "${ran[@]}")"
grep -qxF "${ran[1]}" "$logs/make-run.log" || die "make run did not end with the program's line (log: $logs/make-run.log)"
step_done "make run (no display)" "$t"

t=$SECONDS
inside make-test "cd $CLONE && make test JOBS=$jobs" || {
  step_done "make test (failed)" "$t"
  printf '%s\n' "${times[@]}"
  die "make test failed (log: $logs/make-test.log)"
}
step_done "make test" "$t"
step_done total "$started"
printf '%s\n' "${times[@]}"
echo "test-debian13: passed"
