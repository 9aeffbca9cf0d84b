# Checks on screenshots of the program's window; sourced by the window tests.
# They call the sourcing script's own fail.

# The colour of pixel ($2, $3) of the image $1, as "r g b".
pixel() { convert "$1" -depth 8 -format "%[pixel:p{$2,$3}]" info: | sed 's/srgba\?(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/'; }

# Whether two colours "r g b" are within 9 of each other.
near() {
  read -r a b c <<<"$1"
  read -r x y z <<<"$2"
  local d=$(( (a > x ? a - x : x - a) + (b > y ? b - y : y - b) + (c > z ? c - z : z - c) ))
  [ "$d" -le 9 ]
}

# The game's picture in aspect mode 1 in the W x H window $2 x $3 of the
# screenshot $1: the background (from the resource folder $4) beside or above
# the picture's rectangle, and the frame stretched over that rectangle, each
# sampled clear of their white edges and labels. Failures start with $5.
# Sets rx, ry, rw, rh to the rectangle (its proportions, centred).
check_mode1_surround() {
  local shot=$1 W=$2 H=$3 res=$4 what=$5 bg frame
  rx=0 ry=0 rw=$W rh=$H
  if [ $((W * 224)) -lt $((H * 304)) ]; then rh=$((W * 224 / 304)); ry=$(((H - rh) / 2)); else rw=$((H * 304 / 224)); rx=$(((W - rw) / 2)); fi
  if [ "$rx" -gt 0 ]; then
    bg=$(pixel "$shot" $((rx / 2)) $((H / 12)))
    near "$bg" "$(pixel "$res/bg_modefenetre.png" $((rx / 2 * 1024 / W)) $((H / 12 * 768 / H)))" || fail "$what: no background beside the picture ($bg)"
    frame=$(pixel "$shot" $((rx + 6)) $((H / 12)))
  else
    bg=$(pixel "$shot" $((W / 12)) $((ry / 2)))
    near "$bg" "$(pixel "$res/bg_modefenetre.png" $((W / 12 * 1024 / W)) $((ry / 2 * 768 / H)))" || fail "$what: no background above the picture ($bg)"
    frame=$(pixel "$shot" $((W / 12)) $((ry + 6)))
  fi
  near "$frame" "$(pixel "$res/bg_cadre_fenetre.png" 20 64)" || fail "$what: no frame around the picture ($frame)"
}
