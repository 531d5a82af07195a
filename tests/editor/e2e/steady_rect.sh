# Where the preview shows the picture, as the screen probe PROBE reads it:
# the same answer twice in a row (the first paint is then complete), or
# nothing after about ten seconds. Sourced by the whole-program tests.
steady_picture_rect() {
  local rect="" seen=""
  for _ in $(seq 1 40); do
    seen="$("$1" picture-rect 2>/dev/null || true)"
    if [ -n "$seen" ] && [ "$seen" = "$rect" ]; then
      echo "$rect"
      return 0
    fi
    rect="$seen"
    sleep 0.25
  done
}
