#!/bin/sh
# Runs a test program inside its own D-Bus session, without the accessibility bridge.
export NO_AT_BRIDGE=1
exec dbus-run-session -- "$@"
