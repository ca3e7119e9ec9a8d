# Sourced by the benches that drive the real window: a window manager on the X display they
# run under (xvfb-run), and a private PulseAudio server with a null sink named "session".
#   start_window_manager LOG_DIR
#   start_sound_server HOME LOG_DIR   (exports HOME and the PULSE_* variables; sets $pulse)

start_window_manager() {
  openbox >"$1/openbox.log" 2>&1 &
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

start_sound_server() {
  local home=$1 logs=$2
  mkdir -p "$home/pulse"
  export PULSE_RUNTIME_PATH="$home/pulse" PULSE_STATE_PATH="$home/pulse" HOME="$home"
  export PULSE_SERVER="unix:$home/pulse/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-native-protocol-unix socket=$home/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=session" >"$logs/pulseaudio.log" 2>&1 &
  pulse=$!
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
}
