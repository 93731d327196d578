# Sourced by the scripts that run our programs: a window-system directory of
# the script's own (TQ_WIN32_DIR, mode 0700), removed when the script exits,
# so no notice, window or posted message of these runs reaches a debug viewer
# or input monitor the user has open. A script with an EXIT trap of its own
# calls tq_private_win32_cleanup from it.
TQ_WIN32_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tq-win32-run-XXXXXX")
export TQ_WIN32_DIR
tq_private_win32_cleanup() { rm -rf "$TQ_WIN32_DIR"; }
trap tq_private_win32_cleanup EXIT
