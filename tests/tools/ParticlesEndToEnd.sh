#!/usr/bin/env bash
# tq_particles as a user runs it: the type list, scenes from the command
# line and from saved records, the picture, and the errors a user can make.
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
# Disk 25 bytes, Gravity 24, Wave 25, one after another.
[ "$(stat -c %s scene.rec)" = 74 ] || fail "record bytes: $(stat -c %s scene.rec)"
[ "$(head -c 5 scene.rec | od -An -c | tr -d ' ')" = 'Disk\0' ] || fail "first record's name"
"$tool" --load scene.rec --count 0 --save again.rec >/dev/null 2>err.txt || fail "load: $?"
cmp -s scene.rec again.rec || fail "the reloaded scene saves different bytes"
"$tool" "${scene[@]}" --count 400 --steps 20 --seed 3 >direct.txt
"$tool" --load scene.rec --count 400 --steps 20 --seed 3 >loaded.txt
cmp -s direct.txt loaded.txt || fail "loaded scene moves differently: $(cat direct.txt loaded.txt)"
# A force added after the loaded ones.
"$tool" --load scene.rec --force Acc --count 0 --save more.rec >/dev/null || fail "load + force"
[ "$(stat -c %s more.rec)" = 90 ] || fail "loaded scene with one more force: $(stat -c %s more.rec)"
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
expect_error 1 "at byte 0: truncated 'Points' record" --load short-points.rec
end

begin "bad record files"
head -c 70 scene.rec >short.rec
expect_error 1 "short.rec' at byte 49: truncated 'Wave' record" --load short.rec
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
expect_error 1 "cannot read 'missing.rec'" --load missing.rec
end

begin "command-line mistakes"
expect_error 1 "unknown emitter type 'Circle' (registered: Line, Rect, Plane, Disk, Sphere" \
    --emitter Circle
expect_error 1 "unknown force type 'gravity'" --emitter Disk --force gravity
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
expect_error 1 "no emitter" --force Gravity
expect_error 1 "--count needs an integer" --emitter Disk --count -5
expect_error 1 "unknown argument '--colour'" --emitter Disk --colour red
# Finite as a double but not as the float a step is: every position would be NaN.
expect_error 1 "--dt needs a number" --emitter Disk --dt 1e300
expect_error 1 "--dt needs a number" --emitter Disk --dt -4e38
end

begin picture
"$tool" "${scene[@]}" --count 2000 --steps 25 --seed 1 --png scene.png >png.txt 2>err.txt ||
    fail "exit status $?: $(cat err.txt)"
# PNG signature, then IHDR with the width and height.
[ "$(head -c 8 scene.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"
[ "$(head -c 24 scene.png | tail -c 8 | od -An -tx1 | tr -d ' \n')" = 00000360000001b2 ] ||
    fail "size: $(head -c 24 scene.png | tail -c 8 | od -An -tx1)"
expect_error 1 "cannot write 'no/such/dir.png'" --emitter Disk --count 5 --png no/such/dir.png
end

finish
