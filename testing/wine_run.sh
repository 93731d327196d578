#!/usr/bin/env bash
# wine_run.sh PREFIX PROGRAM [ARGS...]: runs a Windows program under Wine in
# the prefix PREFIX (created on first use) and passes its standard streams
# and exit status through (-1 arrives as 255). CMake uses it as the
# cross-compiling emulator of the Windows build, so ctest runs every test
# executable through it.
#
# Windows get Wine's null display driver unless TQ_WINE_GRAPHICS=x11.
# The wine server is started here, persistent and with its streams sent
# away, before the program runs: a server that a run starts by itself
# inherits that run's stdout and keeps a reading pipe (ctest, $(...)) open,
# and the run hangs. It stops TQ_WINE_LINGER seconds (default 60) after the
# last program ends, or at once with `WINEPREFIX=PREFIX wineserver -k`.
set -u

if [[ $# -lt 2 ]]; then
    echo "usage: wine_run.sh PREFIX PROGRAM [ARGS...]" >&2
    exit 2
fi
export WINEPREFIX=$1
shift
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# A crash exits with status 5 instead of printing a backtrace on stdout;
# no Mono or Gecko installer is looked for while the prefix is created.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}

# Starts the server and finishes booting the prefix, with no stream of ours.
boot() {
    wineserver "-p${TQ_WINE_LINGER:-60}" </dev/null >/dev/null 2>&1 9>&- || return
    wine wineboot </dev/null >/dev/null 2>&1 9>&-
}

mkdir -p "$WINEPREFIX"
{
    # Parallel runs must not boot one prefix twice.
    flock 9
    # boot fails when a server is running already: nothing to do then.
    # TQ_WINE_GRAPHICS=x11 keeps Wine's X11 driver, for a prefix whose
    # windows are to be seen on $DISPLAY.
    if boot && [[ ${TQ_WINE_GRAPHICS:-null} == null && ! -e $WINEPREFIX/.tq-null-graphics ]]; then
        # Windows get the null display driver: no X server is needed and
        # none is drawn on. Processes pick it up only after a restart.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
            </dev/null >/dev/null 2>&1 9>&- &&
            wineserver -k 9>&- && wineserver -w 9>&- &&
            touch "$WINEPREFIX/.tq-null-graphics"
        boot
    fi
} 9>"$WINEPREFIX/.tq-start.lock"

exec wine "$@"
