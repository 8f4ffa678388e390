# Shared by the end-to-end tests that start the demo product's service in their sandbox.
#
# stop_sandbox_daemons: stops the daemons that the sandbox's installs left running. A pid
# file can outlive its daemon, and pids come round again quickly on a busy machine (at
# 32768 by default): only a process that runs orvantisd in this test's own mount namespace
# is stopped, never another test's process that now has the pid.
stop_sandbox_daemons() {
    local pidfile pid
    for pidfile in /usr/local/*/run/orvantisd.pid; do
        [[ -f $pidfile ]] || continue
        pid=$(<"$pidfile")
        [[ $pid =~ ^[0-9]+$ ]] || continue
        [[ /proc/$pid/ns/mnt -ef /proc/self/ns/mnt ]] || continue
        grep -qa orvantisd "/proc/$pid/cmdline" 2>/dev/null || continue
        kill "$pid" 2>/dev/null || true
    done
}
