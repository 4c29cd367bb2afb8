#!/bin/bash
# Prints the address of the Debian archive that this machine's own APT
# sources name, so that the chroots and images we make come from the same
# mirror the machine already uses (and no archive address is written into
# the project).
set -euo pipefail
uri=""
for file in /etc/apt/sources.list.d/*.sources; do
  [ -e "$file" ] || continue
  # The first stanza whose suites are not the security ones.
  uri=$(awk '
    /^URIs:/ { uris = $2 }
    /^Suites:/ { suites = $0 }
    /^$/ { if (uris != "" && suites !~ /-security/) { print uris; exit } uris = ""; suites = "" }
    END { if (uris != "" && suites !~ /-security/) print uris }' "$file" | head -n 1)
  [ -n "$uri" ] && break
done
if [ -z "$uri" ] && [ -e /etc/apt/sources.list ]; then
  uri=$(awk '$1 == "deb" && $0 !~ /-security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
        /etc/apt/sources.list)
fi
if [ -z "$uri" ]; then
  echo "debian_archive: no Debian archive found in this machine's APT sources" >&2
  exit 1
fi
echo "$uri"
