# Sourced by test.sh: a Firebird server on 127.0.0.1 for the multi-workstation tests,
# run as the server's own user with its own lock folder, and a test login.
FB_TEST_PORT=${FB_TEST_PORT:-3055}
FB_TEST_DIR=${FB_TEST_DIR:-/tmp/cruorix-fbserver}
FB_TEST_USER=CRUORIX_TEST
FB_TEST_ADMIN=CRUORIX_TEST_ADMIN

fbserver_start() {
  local SUDO=
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  FB_TEST_PASSWORD=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n' | head -c 16)
  $SUDO rm -rf "$FB_TEST_DIR"
  $SUDO mkdir -p "$FB_TEST_DIR/lock" "$FB_TEST_DIR/data"
  $SUDO chown -R firebird:firebird "$FB_TEST_DIR"
  $SUDO chmod 0777 "$FB_TEST_DIR/data"
  FB_TEST_ADMIN_PASSWORD=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n' | head -c 16)
  # The logins are created in the security database before the server opens it: the test
  # login, and an administrator of the server's users (not SYSDBA) for server-setup's tests.
  printf "create or alter user %s password '%s' using plugin Srp;\ncommit;\ngrant create database to user %s;\ncommit;\ncreate or alter user %s password '%s' grant admin role using plugin Srp;\ncommit;\ngrant create database to user %s;\ncommit;\n" \
      "$FB_TEST_USER" "$FB_TEST_PASSWORD" "$FB_TEST_USER" "$FB_TEST_ADMIN" "$FB_TEST_ADMIN_PASSWORD" "$FB_TEST_ADMIN" \
    | $SUDO env FIREBIRD_LOCK="$FB_TEST_DIR/lock" runuser -u firebird -- \
        isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb >/dev/null
  $SUDO env FIREBIRD_LOCK="$FB_TEST_DIR/lock" runuser -u firebird -- \
    /usr/sbin/firebird -p "$FB_TEST_PORT" >"$FB_TEST_DIR/server.log" 2>&1 &
  FB_TEST_PID=$!
  for _ in $(seq 1 50); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$FB_TEST_PORT") 2>/dev/null; then break; fi
    sleep 0.2
  done
  export CRUORIX_TEST_SERVER="127.0.0.1/$FB_TEST_PORT:$FB_TEST_DIR/data"
  export CRUORIX_TEST_SERVER_USER=$FB_TEST_USER
  export CRUORIX_TEST_SERVER_PASSWORD=$FB_TEST_PASSWORD
  export CRUORIX_TEST_SERVER_ADMIN=$FB_TEST_ADMIN
  export CRUORIX_TEST_SERVER_ADMIN_PASSWORD=$FB_TEST_ADMIN_PASSWORD
}

fbserver_stop() {
  local SUDO=
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if [ -n "${FB_TEST_PID:-}" ]; then
    $SUDO pkill -f "/usr/sbin/firebird -p $FB_TEST_PORT" 2>/dev/null || true
    wait "$FB_TEST_PID" 2>/dev/null || true
  fi
  $SUDO rm -rf "$FB_TEST_DIR"
}
