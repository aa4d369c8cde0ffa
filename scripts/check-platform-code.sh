#!/usr/bin/env bash
# Fails when code of one operating system stands outside src/platform and
# src/platformgui (its window pieces): Qt's Q_OS_ tests, the system's C
# headers (POSIX, Linux, Windows), or reads of /proc. The stub backends
# (stub/ in both) are held to the same rule, so that they stay buildable
# with Qt and standard C++ alone.
set -euo pipefail
cd "$(dirname "$0")/.."

# Files that keep their system code, each with the reason (none now).
exceptions=()

headers='unistd|fcntl|signal|pthread|dirent|dlfcn|poll|pwd|grp|termios|spawn|syslog|sched|semaphore|mntent|utime|windows'
pattern="Q_OS_[A-Z]|#[[:space:]]*include[[:space:]]*<(($headers)\.h|sys/|linux/|csignal>)|/proc\b"

mapfile -t files < <(
    {
        find src -type f -not -path 'src/platform/*' -not -path 'src/platformgui/*'
        find src/platform/stub src/platformgui/stub -type f 2>/dev/null
    } | sort
)
found=0
for file in "${files[@]}"; do
    skip=0
    for allowed in "${exceptions[@]}"; do
        [[ "$file" == "$allowed" ]] && skip=1
    done
    ((skip)) && continue
    if grep -nHE "$pattern" "$file"; then
        found=1
    fi
done

if ((found)); then
    echo "System code outside src/platform (above): put it behind a function of src/platform/*.h." >&2
    exit 1
fi
echo "No system code outside src/platform (${#files[@]} files checked)."
