# Sourced by the benchmarks. need_tools BENCH TOOL=PACKAGE...: as root, installs the Debian
# packages of the tools that are missing, then fails, naming it, on any tool still missing.
# A tool written ?TOOL=PACKAGE is installed when it can be but is not required.
need_tools() {
    local bench=$1 pair tool missing=()
    shift
    for pair in "$@"; do
        tool=${pair%%=*}
        command -v "${tool#\?}" >/dev/null || missing+=("${pair#*=}")
    done
    if ((${#missing[@]})) && [[ $(id -u) == 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get update >/dev/null
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
    fi
    for pair in "$@"; do
        tool=${pair%%=*}
        [[ $tool == \?* ]] && continue
        command -v "$tool" >/dev/null || { echo "$bench: $tool is missing" >&2; return 1; }
    done
}
