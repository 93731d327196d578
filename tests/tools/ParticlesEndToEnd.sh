#!/usr/bin/env bash
# tq_particles as a user runs it: the type list, scenes from the command
# line and from saved records, the picture, the command-line conventions,
# and the errors a user can make.
#
#   ParticlesEndToEnd.sh TQ_PARTICLES WORKDIR

. "$(dirname "${BASH_SOURCE[0]}")/../support/EndToEnd.sh"
set -u

tool=$1
work=$2
enter_workdir "$work"

# expect_error STATUS TEXT ARGS...: the run fails with STATUS and says TEXT.
expect_error() {
    local status=$1 text=$2
    shift 2
    "$tool" "$@" >out.txt 2>err.txt
    local got=$?
    [ "$got" = "$status" ] || fail "exit status $got, expected $status for: $*"
    grep -qF -- "$text" err.txt || fail "stderr lacks '$text' for: $*; got: $(cat err.txt)"
}

begin list
"$tool" --list >list.txt 2>err.txt || fail "exit status $?"
names=$(awk '/^  / { print $1 }' list.txt | tr '\n' ' ')
[ "$names" = "Line Rect Plane Disk Sphere Points Mesh Acc Push Gravity Twirl Rotate Wave " ] ||
    fail "types in order: $names"
grep -qx '  Gravity  Pos = 0.000 0.000 0.000, GForce = 100.000' list.txt || fail "Gravity defaults"
grep -qx '  Acc      Acc = 0.0000 -1.0000 0.0000' list.txt || fail "Acc, per component"
grep -qx '  Disk     Normal = 0.000 1.000 0.000, Radius = 2.000, Width = 2.000' list.txt ||
    fail "Disk defaults"
end

scene=(--emitter Disk Radius=3 Width=0.5 --force Gravity GForce=50 --force Wave Amplify=0.2)

begin "emitted disk lies in its plane"
"$tool" --emitter Disk Radius=3 width=0.5 --count 500 --seed 7 >disk.txt 2>err.txt ||
    fail "exit status $?"
grep -q '^x .*, y 0.000 .. 0.000, z ' disk.txt || fail "y is not 0: $(cat disk.txt)"
grep -qx 'Disk: 500 particles, 0 steps of 0.02' disk.txt || fail "caption: $(head -1 disk.txt)"
end

begin "save, load, save again"
"$tool" "${scene[@]}" --count 0 --save scene.rec >/dev/null 2>err.txt || fail "save: $?"
# Disk 25 bytes, Gravity 24, Wave 25, one after another, then the run's
# settings: 17 bytes of name, count, steps, dt and seed.
[ "$(stat -c %s scene.rec)" = 107 ] || fail "record bytes: $(stat -c %s scene.rec)"
[ "$(head -c 5 scene.rec | od -An -c | tr -d ' ')" = 'Disk\0' ] || fail "first record's name"
"$tool" --load scene.rec --count 0 --save again.rec >/dev/null 2>err.txt || fail "load: $?"
cmp -s scene.rec again.rec || fail "the reloaded scene saves different bytes"
"$tool" "${scene[@]}" --count 400 --steps 20 --seed 3 >direct.txt
"$tool" --load scene.rec --count 400 --steps 20 --seed 3 >loaded.txt
cmp -s direct.txt loaded.txt || fail "loaded scene moves differently: $(cat direct.txt loaded.txt)"
# A force added after the loaded ones.
"$tool" --load scene.rec --force Acc --count 0 --save more.rec >/dev/null || fail "load + force"
[ "$(stat -c %s more.rec)" = 123 ] || fail "loaded scene with one more force: $(stat -c %s more.rec)"
end

begin "--save keeps the run's settings: --load alone repeats the run"
"$tool" "${scene[@]}" --count 300 --steps 15 --dt 0.03 --seed 11 --save run.rec >direct.txt ||
    fail "save: $?"
"$tool" --load run.rec >loaded.txt 2>err.txt || fail "load: $(cat err.txt)"
cmp -s direct.txt loaded.txt || fail "--load alone: $(cat direct.txt loaded.txt)"
grep -qx 'Disk + Gravity + Wave: 300 particles, 15 steps of 0.03' loaded.txt || fail "$(cat loaded.txt)"
# Without --seed the seed drawn at start-up is kept too.
"$tool" "${scene[@]}" --count 300 --steps 15 --save drawn.rec >first.txt || fail "save: $?"
"$tool" --load drawn.rec >again.txt || fail "load: $?"
cmp -s first.txt again.txt || fail "the drawn seed is not kept: $(cat first.txt again.txt)"
# Options beside --load, before or after it, take precedence.
"$tool" --count 7 --load run.rec --steps 2 >over.txt || fail "override: $?"
grep -qx 'Disk + Gravity + Wave: 7 particles, 2 steps of 0.03' over.txt || fail "$(cat over.txt)"
{ head -c 74 run.rec; printf 'tq_particles.run\0\x01\0\0'; } >cut-run.rec
expect_error 1 "at byte 74: invalid or truncated 'tq_particles.run' record" --load cut-run.rec
end

begin "a point list from a record"
# "Points", a count of 2, then (1, 2, 3) and (-1, -2, -3): particles only there.
printf 'Points\0\x02\0\0\0\0\0\x80\x3f\0\0\0\x40\0\0\x40\x40\0\0\x80\xbf\0\0\0\xc0\0\0\x40\xc0' >points.rec
"$tool" --load points.rec --count 200 --seed 5 >points.txt 2>err.txt || fail "exit status $?"
grep -qx 'x -1.000 .. 1.000, y -2.000 .. 2.000, z -3.000 .. 3.000' points.txt ||
    fail "points: $(cat points.txt err.txt)"
# A count of 3 with two points' bytes.
printf 'Points\0\x03\0\0\0' >short-points.rec
tail -c 24 points.rec >>short-points.rec
expect_error 1 "at byte 0: invalid or truncated 'Points' record" --load short-points.rec
end

begin "bad record files"
head -c 70 scene.rec >short.rec
expect_error 1 "short.rec' at byte 49: invalid or truncated 'Wave' record" --load short.rec
head -c 51 scene.rec >cut-name.rec
expect_error 1 "truncated record, its type name has no end" --load cut-name.rec
{ printf 'Dusk'; tail -c +5 scene.rec; } >unknown.rec
expect_error 1 "unknown emitter type 'Dusk'" --load unknown.rec
{ head -c 25 scene.rec; printf 'Gravitz'; tail -c +33 scene.rec; } >unknown-force.rec
expect_error 1 "at byte 25: unknown force type 'Gravitz'" --load unknown-force.rec
tail -c +26 scene.rec >force-first.rec
expect_error 1 "the first record must be an emitter, 'Gravity' is a force" --load force-first.rec
: >empty.rec
expect_error 1 "holds no records" --load empty.rec
{ printf 'Di\001\033k'; tail -c +5 scene.rec; } >control.rec
expect_error 1 "unknown emitter type 'Di\x01\x1bk'" --load control.rec
expect_error 1 "cannot read 'missing.rec': No such file or directory" --load missing.rec
mkdir -p folder.rec
expect_error 1 "cannot read 'folder.rec': Is a directory" --load folder.rec
# NaN and infinity in a record are refused as on the command line: Disk's
# Radius as 0x7fc00000, then Width as 0x7f800000.
{ head -c 17 scene.rec; printf '\0\0\xc0\x7f'; tail -c +22 scene.rec; } >nan.rec
expect_error 1 "'nan.rec' at byte 0: 'Disk' holds Radius = nan" --load nan.rec
{ head -c 21 scene.rec; printf '\0\0\x80\x7f'; tail -c +26 scene.rec; } >inf.rec
expect_error 1 "'inf.rec' at byte 0: 'Disk' holds Width = inf" --load inf.rec
end

begin "command-line mistakes"
expect_error 1 "unknown emitter type 'Circle' (registered: Line, Rect, Plane, Disk, Sphere" \
    --emitter Circle
expect_error 1 "unknown force type 'Gravitty'" --emitter Disk --force Gravitty
expect_error 1 "Disk has no property 'Radix' (it has: Normal, Radius, Width)" \
    --emitter Disk Radix=3
expect_error 1 "expected PROP=VALUE after Gravity, got 'GForce'" --emitter Disk --force Gravity GForce
# A property that exists but has no text form is not reported as missing.
expect_error 1 "Points: 'File' has no text form; give it in a record (--load)" \
    --emitter Points File=points.rec
expect_error 1 "Points: 'File' has no text form" --emitter Points file=x
# A value beyond a float's range would make every position NaN.
expect_error 1 "Disk: Radius=1e39 is out of range" --emitter Disk Radius=1e39
expect_error 1 "Gravity: Pos=0 1e39 0 is out of range" --emitter Disk --force Gravity "Pos=0 1e39 0"
expect_error 1 "give one emitter" --emitter Disk --emitter Line
expect_error 1 "give one emitter" --emitter Disk --load scene.rec
expect_error 2 "no emitter" --force Gravity
expect_error 2 "--count takes a whole number from 0 to 10000000, not '-5'" --emitter Disk --count -5
expect_error 2 "unknown option '--colour'" --emitter Disk --colour red
expect_error 2 "'Radius=2' belongs after --emitter TYPE or --force TYPE" Radius=2 --emitter Disk
# Finite as a double but not as the float a step is: every position would be NaN.
expect_error 2 "--dt takes a number within a float's range, not '1e300'" --emitter Disk --dt 1e300
expect_error 2 "--dt takes a number" --emitter Disk --dt -4e38
end

begin "type names in any letter case, options anywhere"
"$tool" --emitter disk radius=3 --force GRAVITY gforce=50 --count=50 --seed=2 >lower.txt ||
    fail "exit status $?"
"$tool" --count 50 --emitter Disk Radius=3 --seed 2 --force Gravity GForce=50 >mixed.txt ||
    fail "exit status $?"
cmp -s lower.txt mixed.txt || fail "$(cat lower.txt mixed.txt)"
grep -q '^Disk + Gravity: 50 particles' lower.txt || fail "$(cat lower.txt)"
end

begin "property texts are read whole or refused with the accepted forms"
scalar="is not a scalar: give a number, or numbers joined by + - * / worked out from left to right, such as 1/2 or 2.5"
vector='is not a vector: give three numbers separated by blanks, such as Normal="0 0 1"'
expect_error 1 "Disk: Radius=abc $scalar" --emitter Disk Radius=abc
expect_error 1 "Disk: Radius= $scalar" --emitter Disk Radius=
expect_error 1 "Disk: Radius=2x $scalar" --emitter Disk Radius=2x
expect_error 1 "Disk: Radius=1e-3 $scalar (an exponent takes no sign: write 0.001, not 1e-3)" \
    --emitter Disk Radius=1e-3
expect_error 1 "Disk: Radius=1+-2 $scalar" --emitter Disk Radius=1+-2
expect_error 1 "Disk: Normal=a b c $vector" --emitter Disk "Normal=a b c"
expect_error 1 "Disk: Normal=1,0,0 $vector" --emitter Disk Normal=1,0,0
expect_error 1 "Disk: Normal=0 1 $vector" --emitter Disk "Normal=0 1"
expect_error 1 "Disk: Normal=0 1 0 1 $vector" --emitter Disk "Normal=0 1 0 1"
expect_error 1 "Acc: Acc=1 ${vector/Normal=/Acc=}" --emitter Disk --force Acc Acc=1
# What is accepted: expressions, exponents without a sign, signed vectors.
"$tool" --emitter Disk Radius=1/2 Width=1e1 "Normal=-0 1.5 -2e-3" --count 5 >ok.txt 2>err.txt ||
    fail "accepted forms refused: $(cat err.txt)"
"$tool" --emitter Disk Radius=1/2 Width=1e1 --count 0 --list >list2.txt
end

begin "arithmetic that overflows a float fails, not only a value out of range"
expect_error 1 "of 50 particles end not finite: the properties or --dt overflow a float in the arithmetic" \
    --emitter Disk Width=1e38 --count 50 --seed 1
expect_error 1 "20 of 20 particles end not finite" \
    --emitter Disk --force Push Force=3e38 --count 20 --steps 3 --dt 1 --seed 1
end

conventions "$tool"

begin "the manual's wave example rises and falls as it says"
ys=""
for t in 0 4 8 12 16 20 24 28 32; do
    y=$("$tool" --emitter Line Vec="0 0 0" --force Wave Vec="0 1 0" Amplify=0.1 Frequency=10 \
        --count 1 --steps $t | sed -n 2p | sed 's/.*, y \([^ ]*\) .*/\1/')
    ys="$ys $y"
done
[ "$ys" = " 0.000 0.115 0.463 0.832 0.999 0.862 0.505 0.143 -0.002" ] || fail "y over the steps:$ys"
end

begin "a picture on standard output"
"$tool" --emitter Disk --count 20 --seed 1 --png - >stdout.png 2>text.txt || fail "exit status $?"
[ "$(head -c 8 stdout.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"
grep -q '^Disk: 20 particles' text.txt || fail "the caption is not on stderr: $(cat text.txt)"
"$tool" --emitter Disk --count 20 --seed 1 --png file.png >/dev/null || fail "exit status $?"
cmp -s stdout.png file.png || fail "the picture on stdout differs from the file"
"$tool" --emitter Disk --count 20 --seed 1 --save - >stdout.rec 2>/dev/null || fail "--save -: $?"
"$tool" --load - --save again.rec <stdout.rec >/dev/null 2>err.txt || fail "--load -: $(cat err.txt)"
cmp -s stdout.rec again.rec || fail "a record through the standard streams changed"
expect_error 2 "--png and --save cannot both write standard output" --emitter Disk --png - --save -
if command -v script >/dev/null; then
    on_terminal "$tool" --emitter Disk --count 20 --png -
    [ "$rc" = 1 ] && grep -q "refusing to write a picture to a terminal" term.txt ||
        fail "a picture to a terminal: $rc $(cat term.txt)"
fi
end

begin picture
"$tool" "${scene[@]}" --count 2000 --steps 25 --seed 1 --png scene.png >png.txt 2>err.txt ||
    fail "exit status $?: $(cat err.txt)"
# PNG signature, then IHDR with the width and height.
[ "$(head -c 8 scene.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"
[ "$(head -c 24 scene.png | tail -c 8 | od -An -tx1 | tr -d ' \n')" = 00000360000001b2 ] ||
    fail "size: $(head -c 24 scene.png | tail -c 8 | od -An -tx1)"
expect_error 1 "cannot write 'no/such/dir.png'" --emitter Disk --count 5 --png no/such/dir.png
# Off a terminal no progress, however many particles.
"$tool" --emitter Disk --count 3000000 --seed 1 >many.txt 2>err.txt || fail "exit status $?"
[ -s err.txt ] && fail "progress without a terminal: $(od -c err.txt | head -3)"
end

begin "the live view"
# The suite runs without a display (TQ_WIN32_DISPLAY=null): the view says
# so and fails; tools.real_windows_end_to_end shows it on one.
if [ -z "${TQ_RUN:-}" ]; then
    expect_error 1 "--window needs a display" --emitter Disk --count 5 --window --png none.png
    [ ! -e none.png ] || fail "a PNG without a window"
fi
expect_error 2 "--seconds goes with --window" --emitter Disk --seconds 3
expect_error 2 "--seconds takes a whole number from 1 to 86400, not '0'" --emitter Disk --window \
    --seconds 0
expect_error 2 "--steps does not go with --window" --emitter Disk --steps 3 --window
expect_error 2 "--png takes a file" --emitter Disk --window --png -
end

finish
