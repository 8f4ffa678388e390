#!/usr/bin/env bash
# Builds everything, packs the demo product and runs the installer package in this terminal
# inside a throwaway sandbox: a private mount namespace in which /etc and /usr/local are the
# sandbox's own copies. The host's /etc and /usr/local are never touched.
#
# Run it again to upgrade the sandbox's installation; ORVANTIS_DEMO_RESET=1 starts afresh.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sandbox=${ORVANTIS_DEMO_SANDBOX:-/var/tmp/orvantis-demo}

if [[ $(id -u) -ne 0 ]]; then
  echo "The demo needs root (it makes a private mount namespace): sudo bash $0" >&2
  exit 1
fi
if [[ ! -t 0 || ! -t 1 ]]; then
  echo "The demo runs the installer in this terminal: start it from an interactive terminal." >&2
  exit 1
fi

bash "$here/scripts/deps.sh"
bash "$here/scripts/build.sh"

package=$here/build/orvantis-demo-installer
rm -f "$package"
"$here/build/orvantis-pack" "$here/build/orvantis-installer" "$here/demo/product" "$package"

if [[ ${ORVANTIS_DEMO_RESET:-0} == 1 ]]; then
  rm -rf "$sandbox"
fi
if [[ ! -d $sandbox/etc ]]; then
  mkdir -p "$sandbox"
  # The installer writes /etc/init.d/Orvantisd and the runlevel links: give it a copy.
  cp -a /etc "$sandbox/etc"
  rm -f "$sandbox/etc/init.d/Orvantisd" "$sandbox"/etc/rc?.d/[SK]20Orvantisd
  mkdir -p "$sandbox/usr-local"
fi
# The working folder sits inside the same mount as the default destination
# (/usr/local/Orvantis), so the installer's renames stay on one file system.
mkdir -p "$sandbox/usr-local/orvantis-setup"
cp "$package" "$sandbox/usr-local/orvantis-setup/orvantis-installer"

status=0
unshare --mount --propagation private bash -c '
  set -e
  sandbox=$1
  mount --bind "$sandbox/etc" /etc
  mount --bind "$sandbox/usr-local" /usr/local
  cd /usr/local/orvantis-setup
  ./orvantis-installer
' demo "$sandbox" || status=$?

cat <<INFO

The installer ended with status $status. Its sandbox is kept in $sandbox:
  $sandbox/usr-local/Orvantis        the installed product (/usr/local/Orvantis inside)
  $sandbox/etc/init.d/Orvantisd      the init script, if you registered the service
  $sandbox/etc/rc?.d/                the runlevel links S20Orvantisd and K20Orvantisd
  $sandbox/usr-local/Orvantis/Log/   the product's journal
Look around:   ls -lR $sandbox/usr-local/Orvantis | less
Run it again:  bash scripts/demo.sh          (an upgrade of the sandbox's installation)
Start afresh:  ORVANTIS_DEMO_RESET=1 bash scripts/demo.sh
Remove it:     rm -rf $sandbox

To install for real, copy the package to the server and run it there as root:
  cp $package /root/ && cd /root && ./orvantis-demo-installer
INFO
exit "$status"
