#!/usr/bin/python3
"""Runs the program on an X server with the accessibility bus and reads its
windows through AT-SPI, as a screen reader does: names and roles of the main
window, the notes window and the preview, then one path by keyboard alone
from the start to a saved PDF of the filter list.

Usage: atspi_screenreader.py PROGRAM TOURBUCH_DB HELP_FILE
Exits 77 (skipped) with a message where AT-SPI or Xvfb is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


try:
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
except (ImportError, ValueError) as error:
    skip("AT-SPI for Python fehlt (python3-pyatspi, gir1.2-atspi-2.0): %s" % error)

for tool in ("Xvfb", "dbus-run-session"):
    if not shutil.which(tool):
        skip("%s fehlt" % tool)

# Inside a session bus of our own, so the accessibility bus is ours too.
if os.environ.get("TOURBUCH_ATSPI_INNER") != "1":
    env = dict(os.environ, TOURBUCH_ATSPI_INNER="1")
    try:
        sys.exit(subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv, env=env, timeout=50).returncode)
    except subprocess.TimeoutExpired:
        print("FAIL: took longer than 50 s")
        sys.exit(1)

program, tool, help_file = sys.argv[1:4]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def wait_for(find, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    return None


def nodes(root, depth=0):
    if root is None or depth > 40:
        return
    yield root
    try:
        count = root.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = root.getChildAtIndex(i)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


def find(root, role=None, name=None):
    for node in nodes(root):
        try:
            if (role is None or node.getRoleName() == role) and (name is None or node.name == name):
                return node
        except Exception:
            continue
    return None


def windows(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)] if app else []


def window_named(app, name):
    for w in windows(app):
        if w is not None and w.name == name:
            return w
    return None


KEYSYMS = {"down": 0xFF54, "return": 0xFF0D, "tab": 0xFF09}
CONTROL_MASK = 1 << 2


def key(name, ctrl=False):
    from gi.repository import Atspi
    if ctrl:
        Atspi.generate_keyboard_event(CONTROL_MASK, None, Atspi.KeySynthType.LOCKMODIFIERS)
    sym = KEYSYMS.get(name, ord(name) if len(name) == 1 else 0)
    Atspi.generate_keyboard_event(sym, None, Atspi.KeySynthType.SYM)
    if ctrl:
        Atspi.generate_keyboard_event(CONTROL_MASK, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
    time.sleep(0.4)


def type_text(text):
    from gi.repository import Atspi
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
    time.sleep(0.4)


work = tempfile.mkdtemp(prefix="tourbuch-atspi-")
xvfb = None
app_process = None
try:
    shutil.copy(program, os.path.join(work, "Tourbuch"))
    shutil.copy(help_file, os.path.join(work, "Tourbuch.hlp"))
    subprocess.run([tool, "demo", work, "--addresses", "40"], check=True, stdout=subprocess.DEVNULL, timeout=30)

    display = next((str(n) for n in range(90, 190) if not os.path.exists("/tmp/.X%d-lock" % n)), "")
    if not display:
        skip("keine freie X-Anzeige")
    xvfb = subprocess.Popen(["Xvfb", ":" + display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The server takes connections once its socket is there.
    if not wait_for(lambda: os.path.exists("/tmp/.X11-unix/X" + display), 5) or xvfb.poll() is not None:
        skip("Xvfb startet nicht")
    env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="C.UTF-8")
    os.environ["DISPLAY"] = ":" + display
    app_process = subprocess.Popen([os.path.join(work, "Tourbuch")], cwd=work, env=env)

    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == "Tourbuch"), None), 20)
    if app is None:
        skip("das Programm erscheint nicht auf dem Accessibility-Bus")

    title = 'JOX - Live-Veranstalter "Orbenland" 5.0'
    main = wait_for(lambda: window_named(app, title))
    if main is None:
        print("windows: %r" % [(w.name, w.getRoleName()) for w in windows(app) if w is not None])
    check(main is not None and main.getRoleName() == "frame", "main window is a frame named by its caption")
    check(find(main, "table", "Adressen") is not None, "address list 'Adressen'")
    check(find(main, "push button", "Notizen") is not None or find(main, "push button") is not None,
          "buttons in the main window")

    # The notes window, opened from its button.
    notes_button = find(main, "push button", "Notizen")
    if notes_button is not None:
        notes_button.queryAction().doAction(0)
        notes = wait_for(lambda: window_named(app, "Notizen"))
        check(notes is not None and notes.getRoleName() in ("frame", "dialog"), "notes window is a window")
        check(notes is not None and find(notes, "push button", "Fett") is not None, "notes toolbar 'Fett'")
        check(notes is not None and find(notes, None, "Notiz") is not None, "notes editor 'Notiz'")
        if notes is not None:
            find(notes, "push button", "Schließen").queryAction().doAction(0)
            time.sleep(0.5)
    else:
        check(False, "button 'Notizen'")

    # Keyboard alone: the output dialog, the filter list, the preview, saved as PDF.
    find(main, "table", "Adressen").queryComponent().grabFocus()
    time.sleep(0.3)
    key("p", ctrl=True)
    output = wait_for(lambda: window_named(app, "Daten ausgeben"))
    check(output is not None and output.getRoleName() == "dialog", "output dialog is a dialog")
    key("down")
    key("down")
    key("return")  # "Ausgabe" is the default button
    preview = wait_for(lambda: window_named(app, "Druckvorschau"), 15)
    check(preview is not None and preview.getRoleName() == "dialog", "preview is a dialog")
    check(preview is not None and find(preview, "push button", "Speichern") is not None, "preview toolbar 'Speichern'")
    check(preview is not None and find(preview, "push button", "Drucken") is not None, "preview toolbar 'Drucken'")
    key("s", ctrl=True)
    save = wait_for(lambda: window_named(app, "Speichern unter"))
    check(save is not None, "save dialog")
    check(save is not None and find(save, None, "Abbrechen") is not None, "save dialog speaks German")
    pdf = os.path.join(work, "liste.pdf")
    type_text(pdf)
    key("return")
    written = wait_for(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 10)
    check(bool(written), "PDF written by keyboard alone")
    if written and shutil.which("pdftotext"):
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, timeout=20).stdout
        check(len(text.strip()) > 0, "pdftotext reads the list")
finally:
    if app_process is not None:
        app_process.terminate()
        try:
            app_process.wait(10)
        except subprocess.TimeoutExpired:
            app_process.kill()
    if xvfb is not None:
        xvfb.terminate()
        xvfb.wait(10)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("all passed")
