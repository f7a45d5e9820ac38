#!/usr/bin/env bash
# Runs a test program with two small file systems of its own, in a mount namespace of its own:
# QUILLET_FULL_DISK names a folder on a disk with no room left, QUILLET_READ_ONLY_DISK one on a
# disk mounted read-only (each with an empty folder "quillet" made before). The full disk's file
# "filler" takes its last block: a test may remove it for room, and fill the disk again. Where the
# system gives no mount namespace, the test is skipped (exit status 77).
#
# usage: small_disks.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ -z "${QUILLET_SMALL_DISKS:-}" ]; then
  namespace=(unshare --mount --propagation private)
  # Anyone but root needs a user namespace of their own to mount a file system.
  [ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
  if ! "${namespace[@]}" true 2>/dev/null; then
    echo "This system gives no mount namespace: skipped."
    exit 77
  fi
  QUILLET_SMALL_DISKS=1 exec "${namespace[@]}" "$0" "$@"
fi

# The mounts go with the namespace when the program ends.
disks=$(mktemp -d)
trap 'umount "$disks/full" "$disks/read-only" 2>/dev/null; rm -rf "$disks"' EXIT
mkdir "$disks/full" "$disks/read-only"
mount -t tmpfs -o size=64k,mode=0700 quillet-full "$disks/full"
mkdir "$disks/full/quillet"
cat /dev/zero >"$disks/full/filler" 2>/dev/null || true # to the last block
mount -t tmpfs -o size=64k,mode=0700 quillet-read-only "$disks/read-only"
mkdir "$disks/read-only/quillet"
mount -o remount,ro "$disks/read-only"

QUILLET_FULL_DISK="$disks/full" QUILLET_READ_ONLY_DISK="$disks/read-only" "$@"
