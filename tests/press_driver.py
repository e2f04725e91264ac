"""Presses a button of a running program through its accessibility interface,
as an assistive tool does, and checks that the press is answered at once
while the modal dialog the button opens is on screen; then cancels the
dialog.

Usage: press_driver.py <program pid> <button name> <seconds the reply may take>
Needs DBUS_SESSION_BUS_ADDRESS of a session with the accessibility bus.
"""

import sys
import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"
PROPERTIES = "org.freedesktop.DBus.Properties"
# Every other call answers at once; a slow one is a fault of its own.
CALL_TIMEOUT = 5.0
STATE_SHOWING = 25


def fail(message):
    print("press_driver: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, seconds, probe):
    deadline = time.monotonic() + seconds
    last_error = ""
    while True:
        try:
            found = probe()
        except dbus.DBusException as e:
            # A window that goes while the tree is read (the splash at
            # start-up) takes its objects with it; read again.
            found, last_error = None, " (last: %s)" % e.get_dbus_message()
        if found:
            return found
        if time.monotonic() > deadline:
            fail("%s within %g s%s" % (what, seconds, last_error))
        time.sleep(0.1)


def program_alive(pid):
    # A program that died but was not yet waited for is a zombie.
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def accessibility_bus():
    session = dbus.SessionBus()

    def address():
        try:
            bus = session.get_object("org.a11y.Bus", "/org/a11y/bus")
            return str(bus.GetAddress(dbus_interface="org.a11y.Bus", timeout=CALL_TIMEOUT))
        except dbus.DBusException:
            return None

    return dbus.bus.BusConnection(wait_for("no accessibility bus", 10, address))


class Node:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, str(name), str(path)
        self.obj = bus.get_object(self.name, self.path, introspect=False)

    def children(self):
        return [
            Node(self.bus, n, p)
            for n, p in self.obj.GetChildren(dbus_interface=ACCESSIBLE, timeout=CALL_TIMEOUT)
        ]

    def accessible_name(self):
        return str(self.obj.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES, timeout=CALL_TIMEOUT))

    def role(self):
        return str(self.obj.GetRoleName(dbus_interface=ACCESSIBLE, timeout=CALL_TIMEOUT))

    def showing(self):
        low, high = self.obj.GetState(dbus_interface=ACCESSIBLE, timeout=CALL_TIMEOUT)
        return bool((int(high) << 32 | int(low)) & (1 << STATE_SHOWING))

    def find(self, name, role):
        if self.role() == role and self.accessible_name() == name:
            return self
        for child in self.children():
            found = child.find(name, role)
            if found:
                return found
        return None

    def action_index(self, wanted):
        names = self.obj.GetActions(dbus_interface=ACTION, timeout=CALL_TIMEOUT)
        for i, (action, _description, _keys) in enumerate(names):
            if str(action).lower() == wanted:
                return i
        fail("%s offers no %s action, only %s" % (self.accessible_name(), wanted, list(names)))


def application_of(bus, pid):
    """The program's root in the accessibility tree, once it has joined."""
    root = Node(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for app in root.children():
        try:
            owner = bus.call_blocking(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID", "s", [app.name], timeout=CALL_TIMEOUT)
        except dbus.DBusException:
            continue
        if int(owner) == pid:
            return app
    return None


def dialogs_of(app):
    # A closed dialog stays among the windows, hidden.
    return [w for w in app.children()
            if w.role() in ("dialog", "file chooser") and w.showing()]


def main():
    if len(sys.argv) != 4:
        fail("usage: press_driver.py <pid> <button name> <seconds>")
    pid, button_name, allowed = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
    bus = accessibility_bus()
    app = wait_for("the program did not join the accessibility bus", 20,
                   lambda: application_of(bus, pid))
    button = wait_for('no push button "%s"' % button_name, 20,
                      lambda: app.find(button_name, "push button"))
    wait_for("a dialog is open before the press", 10, lambda: not dialogs_of(app))

    press = button.action_index("press")
    started = time.monotonic()
    try:
        # The bus's own timeout (25 s), so that a held caller shows as such.
        button.obj.DoAction(press, dbus_interface=ACTION)
    except dbus.DBusException as e:
        fail("the press got no answer after %.1f s: %s" % (time.monotonic() - started,
                                                          e.get_dbus_name()))
    took = time.monotonic() - started
    print("press of \"%s\" answered in %.1f ms" % (button_name, took * 1000))
    if took > allowed:
        fail("the press held the caller %.2f s, more than %g s" % (took, allowed))

    dialog = wait_for("no dialog after the press", 10, lambda: (dialogs_of(app) or [None])[0])
    print('dialog "%s" open after the answer' % dialog.accessible_name())
    cancel = wait_for("the dialog has no Cancel button", 10,
                      lambda: dialog.find("Cancel", "push button"))
    cancel.obj.DoAction(cancel.action_index("press"), dbus_interface=ACTION,
                        timeout=CALL_TIMEOUT)
    wait_for("the dialog did not close", 10, lambda: not dialogs_of(app))
    # The window answers again once the dialog is gone.
    wait_for('"%s" is back after the dialog closed' % button_name, 10,
             lambda: app.find(button_name, "push button"))
    print("dialog closed")


if __name__ == "__main__":
    main()
