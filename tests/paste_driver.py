"""Pastes into every text window of a running program as an operator does,
with the real keys and mouse of the X display, and reads the windows through
the accessibility interface.

With no clipboard owner: Ctrl+V, Shift+Insert and the middle button, several
times each, in each text window; the program lives and every window keeps
its text. Then with `text` held on the clipboard by another process: Ctrl+V
over the whole load window leaves exactly that text there.

The load window is the one that starts with its own name as its text.

Usage: paste_driver.py <program pid> <clipboard owner> <text>
Needs DISPLAY and DBUS_SESSION_BUS_ADDRESS of a session with the
accessibility bus.
"""

import subprocess
import sys
import time

import dbus

from press_driver import (CALL_TIMEOUT, Node, accessibility_bus, application_of, fail,
                          program_alive, wait_for)

TEXT = "org.a11y.atspi.Text"
COMPONENT = "org.a11y.atspi.Component"
SCREEN_COORDINATES = 0
TIMES = 3


def text_windows(node):
    found = [node] if node.role() == "text" else []
    for child in node.children():
        found += text_windows(child)
    return found


def text_of(window):
    return str(window.obj.GetText(0, -1, dbus_interface=TEXT, timeout=CALL_TIMEOUT))


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def click_into(window):
    x, y, width, height = window.obj.GetExtents(SCREEN_COORDINATES, dbus_interface=COMPONENT,
                                                timeout=CALL_TIMEOUT)
    xdotool("mousemove", str(int(x) + int(width) // 2), str(int(y) + int(height) // 2),
            "click", "1")


def settle(pid, what):
    # The program has answered every event sent so far once its windows
    # answer the accessibility bus again.
    time.sleep(0.3)
    if not program_alive(pid):
        fail("the program ended after %s" % what)


def main():
    if len(sys.argv) != 4:
        fail("usage: paste_driver.py <pid> <clipboard owner> <text>")
    pid, owner_program, text = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    bus = accessibility_bus()
    app = wait_for("the program did not join the accessibility bus", 20,
                   lambda: application_of(bus, pid))
    windows = wait_for("three text windows", 20,
                       lambda: (lambda w: w if len(w) == 3 else None)(text_windows(app)))
    before = {w.accessible_name(): text_of(w) for w in windows}

    for window in windows:
        name = window.accessible_name()
        for how in ("ctrl+v", "shift+Insert", "middle"):
            click_into(window)
            for _ in range(TIMES):
                if how == "middle":
                    xdotool("click", "2")
                else:
                    xdotool("key", how)
            settle(pid, "%s in %s" % (how, name))
            now = {w.accessible_name(): text_of(w) for w in windows}
            if now != before:
                fail("%s in %s with no clipboard owner changed the windows: %r, was %r"
                     % (how, name, now, before))
        print("ok %s: Ctrl+V, Shift+Insert and the middle button, %d times each, change nothing"
              % (name, TIMES))

    load = [w for w in windows if before[w.accessible_name()].rstrip("\n") == w.accessible_name()]
    if len(load) != 1:
        fail("no one load window among %r" % before)
    load_name = load[0].accessible_name()
    owner = subprocess.Popen([owner_program, text], stdout=subprocess.PIPE, text=True)
    try:
        if owner.stdout.readline().strip() != "owner":
            fail("the clipboard owner did not take the clipboard")
        click_into(load[0])
        xdotool("key", "ctrl+a", "ctrl+v")
        settle(pid, "a paste of the clipboard owner's text")
        got = wait_for("the load window holds the pasted text", 10,
                       lambda: text_of(load[0]) == text)
        if got:
            print('ok %s: Ctrl+V pasted exactly "%s"' % (load_name, text))
    finally:
        owner.terminate()
        owner.wait()


if __name__ == "__main__":
    main()
