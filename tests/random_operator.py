"""A random operator on a running program: clicks on its controls and
anywhere in its window, keys with and without Ctrl and Alt, typed text, list
choices, text selections, and every dialog that opens answered at random,
until the time is up; then Exit. Every choice comes from the seed, so a red
run repeats. Each step first asks the program over the accessibility bus
which windows it shows, so a program that stops answering is found.

Usage: random_operator.py <pid> <seed> <seconds> <files folder> <paste yes|no>
Needs DBUS_SESSION_BUS_ADDRESS of a session with the accessibility bus and
DISPLAY of the program's screen; exits 1 on an end, a hang or a failure.
"""

import os
import random
import string
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import press_driver  # noqa: E402
from press_driver import (Node, accessibility_bus, application_of,  # noqa: E402
                          program_alive, wait_for)

COMPONENT = "org.a11y.atspi.Component"
ACTION = "org.a11y.atspi.Action"
SCREEN = 0
# The sanitized program is slow; an answer later than this is a hang.
ANSWER_LIMIT = 30.0
# What a click may hit without ending the run.
NOT_CLICKED = {"Exit"}
STEP_PAUSE = 0.04
DIALOGS = ("dialog", "file chooser", "alert", "alert message")
CLICKED_ROLES = ("push button", "combo box", "radio button", "text", "paragraph", "entry",
                 "label", "panel", "check box", "toggle button")

LETTERS = list(string.ascii_lowercase + string.digits)
PLAIN_KEYS = LETTERS + [
    "space", "Return", "Escape", "Tab", "shift+Tab", "BackSpace", "Delete", "Left", "Right",
    "Up", "Down", "Home", "End", "Prior", "Next", "F1", "Caps_Lock", "Menu", "shift+End",
    "shift+Home", "ctrl+Home", "ctrl+End", "shift+Left", "shift+Right", "adiaeresis",
    "udiaeresis", "ssharp",
]
COMBO_KEYS = (["alt+" + c for c in LETTERS] + ["alt+shift+" + c for c in string.ascii_lowercase]
              + ["ctrl+" + c for c in "acxzyfwd"]
              + ["ctrl+shift+z", "ctrl+Insert", "shift+Delete", "ctrl+Return", "ctrl+Tab",
                 "ctrl+BackSpace", "ctrl+Delete", "alt+Return", "ctrl+alt+a", "alt+space",
                 "ctrl+shift+Tab", "alt+Up", "alt+Down"])
PASTE_KEYS = ["ctrl+v", "shift+Insert"]


def fail(message):
    print("random_operator: " + message, file=sys.stderr)
    sys.exit(1)


class Operator:
    def __init__(self, pid, seed, files, paste):
        self.pid, self.files, self.paste = pid, files, paste
        self.rng = random.Random(seed)
        self.step = 0
        self.keys = PLAIN_KEYS + COMBO_KEYS + (PASTE_KEYS if paste else [])
        self.names = self.file_names()

    def file_names(self):
        """What the dialogs are answered with: the prepared files, names that
        do not exist, and names no file can have; all inside the test's
        folder."""
        here = self.files
        names = [os.path.join(here, n) for n in sorted(os.listdir(here))]
        names += [os.path.join(here, n) for n in ("neu", "neu.cif", "neu.key", "ordner/")]
        names += [os.path.join(here, "fehlt", "x.cif"), "text.cif", "key.key", "",
                  os.path.join(here, "n" * 300), os.path.join(here, "ordner", "n" * 250)]
        return names

    def log(self, what):
        print("%5d %s" % (self.step, what), flush=True)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=ANSWER_LIMIT)

    def alive(self):
        return program_alive(self.pid)

    def living(self):
        if not self.alive():
            fail("the program ended at its start")
        return True

    def ask(self, what, call):
        """A call to the program; no answer within the limit is a hang."""
        try:
            return call()
        except dbus.DBusException as e:
            if not self.alive():
                fail("step %d: the program ended (%s)" % (self.step, what))
            if e.get_dbus_name() == "org.freedesktop.DBus.Error.NoReply":
                fail("step %d: the program gave no answer within %g s (%s): it hangs"
                     % (self.step, ANSWER_LIMIT, what))
            # A window that went while it was read takes its objects along.
            return None

    def windows(self):
        """The program's top-level windows on screen, each (role, name,
        node, extents)."""
        shown = []
        children = self.ask("its windows", self.app.children)
        for w in children or []:
            info = self.ask("a window", lambda: (w.role(), w.accessible_name(), w.showing(),
                                                 extents(w)))
            if info and info[2] and info[3][2] > 0 and info[3][3] > 0:
                shown.append((info[0], info[1], w, info[3]))
        return shown

    def controls_of(self, node, depth=0):
        """Every control below node with its role, name and extents."""
        found = []
        kids = self.ask("the controls", node.children) or []
        for kid in kids:
            info = self.ask("a control", lambda: (kid.role(), kid.accessible_name(), extents(kid)))
            if not info:
                continue
            role, name, box = info
            if box[2] > 0 and box[3] > 0 and role not in ("filler", "panel", "scroll pane",
                                                          "viewport"):
                found.append((role, name, box))
            if depth < 6:
                found += self.controls_of(kid, depth + 1)
        return found

    def point_in(self, box, margin=2):
        x, y, w, h = box
        return (x + self.rng.randint(min(margin, w - 1), max(margin, w - 1 - margin)),
                y + self.rng.randint(min(margin, h - 1), max(margin, h - 1 - margin)))

    def click(self, box, button=1, what=""):
        x, y = self.point_in(box)
        self.log("click %d at %d,%d %s" % (button, x, y, what))
        self.xdotool("mousemove", "--sync", x, y, "click", button)

    def press(self, key):
        self.log("key " + key)
        self.xdotool("key", key)

    def type_text(self, text):
        self.log("type %r" % text)
        if text:
            # "--": a text that starts with "-" is no option.
            self.xdotool("type", "--delay", 8, "--", text)

    def start(self):
        bus = accessibility_bus()
        self.app = wait_for("the program did not join the accessibility bus", 90,
                            lambda: self.living() and application_of(bus, self.pid))
        exit_button = wait_for('no push button "Exit"', 90,
                               lambda: self.living() and self.app.find("Exit", "push button"))
        self.exit_button = exit_button
        # The main window is no dialog; the splash has gone once Exit is there.
        mains = wait_for("no main window on screen", 30,
                         lambda: [w for w in self.windows() if w[0] not in DIALOGS])
        self.main = max(mains, key=lambda w: w[3][2] * w[3][3])
        # A list's items have places while the list is closed too.
        inside = [c for c in self.controls_of(self.main[2])
                  if c[0] in CLICKED_ROLES and within(c[2], self.main[3])]
        self.controls = [c for c in inside if c[1] not in NOT_CLICKED]
        self.actions = [c for c in self.controls if c[0] == "push button" and len(c[1]) > 2]
        exits = [box for _role, name, box in inside if name == "Exit"]
        self.exit_box = exits[0] if exits else None
        self.lists = [c for c in self.controls if c[0] == "combo box"]
        self.texts = [c for c in self.controls if c[0] in ("text", "paragraph", "entry")]
        print("main window %r at %s, %d controls, %d lists, %d text windows, %d action buttons"
              % (self.main[1], self.main[3], len(self.controls), len(self.lists),
                 len(self.texts), len(self.actions)), flush=True)

    def away_from_exit(self, box):
        """A point of box away from the exit button, which would end the run
        where a list or dialog has closed before the click."""
        for _ in range(20):
            x, y = self.point_in(box)
            e = self.exit_box
            if not e or not (e[0] - 2 <= x <= e[0] + e[2] + 2 and e[1] - 2 <= y <= e[1] + e[3] + 2):
                return x, y
        return box[0] + 1, box[1] + 1

    def on_main(self):
        r = self.rng.random()
        if r < 0.27:
            role, name, box = self.rng.choice(self.controls)
            self.click(box, what="%s %r" % (role, name))
        elif r < 0.35 and self.actions:
            role, name, box = self.rng.choice(self.actions)
            self.click(box, what="%s %r" % (role, name))
        elif r < 0.45:
            x, y = self.away_from_exit(self.main[3])
            self.log("click 1 at %d,%d in the window" % (x, y))
            self.xdotool("mousemove", "--sync", x, y, "click", 1)
        elif r < 0.65:
            self.press(self.rng.choice(self.keys))
        elif r < 0.72:
            self.type_text("".join(self.rng.choice(string.ascii_letters + string.digits + " _.,-")
                                   for _ in range(self.rng.randint(1, 12))))
        elif r < 0.84 and self.lists:
            self.choose_from_list()
        elif r < 0.89 and self.lists:
            role, name, box = self.rng.choice(self.lists)
            x, y = self.point_in(box)
            button = self.rng.choice((4, 5))
            self.log("wheel %d over %r" % (button, name))
            self.xdotool("mousemove", "--sync", x, y, "click", "--repeat",
                         self.rng.randint(1, 3), button)
        elif r < 0.94 and self.texts:
            role, name, box = self.rng.choice(self.texts)
            x1, y1 = self.point_in(box)
            x2, y2 = self.point_in(box)
            self.log("drag in %r from %d,%d to %d,%d" % (name, x1, y1, x2, y2))
            self.xdotool("mousemove", "--sync", x1, y1, "mousedown", 1, "mousemove", "--sync",
                         x2, y2, "mouseup", 1)
        elif r < 0.97 and self.texts:
            role, name, box = self.rng.choice(self.texts)
            self.click(box, button=3, what="menu of %r" % name)
            time.sleep(0.2)
            for key in self.rng.choice(["Escape", "Down Return", "Down Down Return",
                                        "Up Return", "Up Up Return"]).split():
                self.press(key)
        elif self.texts and self.paste:
            role, name, box = self.rng.choice(self.texts)
            how = self.rng.choice(("middle", "ctrl+v", "shift+Insert"))
            if how == "middle":
                self.click(box, button=2, what="paste into %r" % name)
            else:
                self.click(box, what="into %r" % name)
                self.press(how)
        else:
            self.press(self.rng.choice(self.keys))

    def choose_from_list(self):
        role, name, box = self.rng.choice(self.lists)
        self.click(box, what="list %r" % name)
        time.sleep(0.15)
        how = self.rng.random()
        if how < 0.5:
            key = self.rng.choice(("Down", "Up", "Next", "Prior", "End", "Home"))
            for _ in range(self.rng.randint(1, 6)):
                self.press(key)
            self.press(self.rng.choice(("Return", "Return", "space", "Escape")))
        elif how < 0.75:
            x, y = self.away_from_exit((box[0], box[1], box[2], box[3] * 12))
            self.log("click 1 at %d,%d in the open list" % (x, y))
            self.xdotool("mousemove", "--sync", x, y, "click", 1)
        else:
            self.press("Escape")

    def on_dialog(self, dialog):
        role, name, node, box = dialog
        # Keys go where the pointer is when no window manager gives focus.
        x, y = self.point_in(box, margin=box[3] // 3)
        self.xdotool("mousemove", "--sync", x, y)
        r = self.rng.random()
        self.log("in %s %r:" % (role, name))
        if r < 0.35:
            # In place of what the name field holds.
            self.press("ctrl+a")
            self.type_text(self.rng.choice(self.names))
            self.press("Return")
        elif r < 0.5:
            self.press("Escape")
        elif r < 0.62:
            self.press("Return")
        elif r < 0.82:
            x, y = self.away_from_exit(box)
            self.log("click 1 at %d,%d in the dialog" % (x, y))
            self.xdotool("mousemove", "--sync", x, y, "click", 1)
        elif r < 0.92:
            self.press(self.rng.choice(["Tab", "shift+Tab", "Up", "Down", "BackSpace", "ctrl+a",
                                        "alt+Up", "space"] + LETTERS))
        else:
            buttons = [c for c in self.controls_of(node) if c[0] == "push button"]
            if buttons:
                b_role, b_name, b_box = self.rng.choice(buttons)
                self.click(b_box, what="button %r of the dialog" % b_name)

    def move_aside(self, window):
        """Another window of the program (help) goes beside the main one."""
        role, name, node, box = window
        main = self.main[3]
        if box[0] >= main[0] + main[2]:
            return
        self.log("move %s %r aside" % (role, name))
        subprocess.run(["xdotool", "search", "--all", "--pid", str(self.pid), "--name",
                        "^%s$" % name, "windowmove", "%@", str(main[0] + main[2] + 10), "40"],
                       timeout=ANSWER_LIMIT, stdout=subprocess.DEVNULL)

    def run(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.step += 1
            if not self.alive():
                fail("step %d: the program ended" % self.step)
            shown = self.windows()
            others = [w for w in shown if w[2].path != self.main[2].path]
            # The help viewer, captioned with its file, is no dialog.
            dialogs = [w for w in others if not is_help(w)]
            others = [w for w in others if is_help(w)]
            if dialogs:
                self.on_dialog(dialogs[-1])
            elif others:
                self.move_aside(others[0])
                self.on_main()
            else:
                self.on_main()
            time.sleep(STEP_PAUSE)
        print("%d steps" % self.step, flush=True)

    def finish(self):
        """Answers what is open, then Exit."""
        for _ in range(20):
            dialogs = [w for w in self.windows()
                       if w[2].path != self.main[2].path and not is_help(w)]
            if not dialogs:
                break
            role, name, node, box = dialogs[-1]
            self.xdotool("mousemove", "--sync", box[0] + box[2] // 2, box[1] + box[3] // 2)
            self.press("Escape")
            time.sleep(0.3)
        else:
            fail("a dialog stays open after Escape")
        self.press("Escape")
        press = self.exit_button.action_index("press")
        self.log("press Exit")
        self.ask("the press of Exit",
                 lambda: self.exit_button.obj.DoAction(press, dbus_interface=ACTION,
                                                       timeout=ANSWER_LIMIT))


def is_help(window):
    return window[1].upper().endswith(".HLP")


def within(box, outer):
    x, y, w, h = box
    return (x >= outer[0] and y >= outer[1] and x + w <= outer[0] + outer[2]
            and y + h <= outer[1] + outer[3])


def extents(node):
    x, y, w, h = node.obj.GetExtents(SCREEN, dbus_interface=COMPONENT,
                                     timeout=press_driver.CALL_TIMEOUT)
    return int(x), int(y), int(w), int(h)


def main():
    if len(sys.argv) != 6:
        fail("usage: random_operator.py <pid> <seed> <seconds> <files folder> <paste yes|no>")
    pid, seed, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
    files, paste = sys.argv[4], sys.argv[5] == "yes"
    press_driver.CALL_TIMEOUT = ANSWER_LIMIT
    operator = Operator(pid, seed, files, paste)
    operator.start()
    operator.run(seconds)
    operator.finish()


if __name__ == "__main__":
    main()
