# Shared by the Orvantis tools: where the installation lives and how the journal is kept.
# Source it from a tool that sits at the top of the installation folder.

orvantis_home=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd) || exit 2
orvantis_journal=$orvantis_home/Log/journal.log

# Appends one dated line to the journal.
journal() {
    mkdir -p "$orvantis_home/Log" &&
        printf '%s %s\n' "$(date -u '+%Y-%m-%d %H:%M:%S')" "$*" >>"$orvantis_journal"
}

# The version of this installation.
installed_version() {
    cat "$orvantis_home/version" 2>/dev/null
}
