# Sourced by the set-up scripts: install_packages NAME PACKAGE... installs, with apt-get (through sudo
# when not root), those of the Debian packages that are not installed yet; quick when all are. NAME
# prefixes its one line of news. Everything it prints goes to stderr, so callers can keep stdout.
install_packages() {
  local name="$1"
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "$name: installing ${missing[*]}" >&2
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >&2
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
