# Sourced by the reminder tests after x_session.sh: a session bus of the test's own with no
# service files, so only what the test starts answers on it (start_session_bus), and a real
# notification daemon (dunst) on it (start_notification_session). `dunst_pid` is the daemon's;
# $work/notify.log gets every notification any program asks for, as the bus carries it.
start_session_bus() {
  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus.socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile --print-address=3 \
    3>"$work/bus.address" >"$work/bus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
  [ -s "$work/bus.address" ] || fail "no session bus: $(cat "$work/bus.log")"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
}
start_notification_session() {
  start_session_bus
  printf '[global]\n    font = Noto Sans CJK SC 11\n    width = 420\n' >"$work/dunstrc"
  dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
  dunst_pid=$!
  pids+=("$dunst_pid")
  for _ in $(seq 100); do dunstctl is-paused >/dev/null 2>&1 && break; sleep 0.1; done
  dunstctl is-paused >/dev/null 2>&1 || fail "dunst did not start: $(cat "$work/dunst.log")"
  dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
  pids+=($!)
  sleep 1
}

# The process that holds the lock of `--remind` (QLockFile writes its pid first), when it is
# one of this test's (started on its folder).
remind_holder() {
  local pid
  pid=$(head -n1 "$home/Data/tevuna-remind.lock" 2>/dev/null || true)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null &&
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "TEVUNA_HOME=$home" && echo "$pid"
}

# A `--remind` that a window started as it ended is no child of the test: whatever holds the
# lock then is ended too.
end_resident() {
  local pid
  pid=$(remind_holder) || return 0
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}
notified() { grep -c "$1" "$work/notify.log" || true; }

# Clicks 确定 of a message box (its id given) with the pointer, where Qt puts it: the last
# button at the box's bottom right. True once the box is gone.
click_box_ok() {
  local width height
  read -r width height < <(xdotool getwindowgeometry --shell "$1" |
    sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd' ')
  xdotool mousemove --window "$1" --sync $((width - 50)) $((height - 24))
  xdotool click 1
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  return 1
}
