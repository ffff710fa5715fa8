#!/usr/bin/python3
"""Runs the program on an X server of its own with the accessibility bus and
reads its windows through AT-SPI, as a screen reader does: the main window,
its menus, list and buttons, the notes window, the output dialog and the
preview, then one path by keyboard alone from the start to a saved PDF of the
filter list.

Usage: atspi_screenreader.py PROGRAM TOURBUCH_DB HELP_FILE
Exits 77 (skipped) with a message only where AT-SPI, Xvfb or the session bus
cannot be had. TOURBUCH_ATSPI_DUMP=1 prints every window's tree."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The whole run, bus and X server included, stays well inside CTest's minute.
LIMIT_SECONDS = 50


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def wait_for(find, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.1)
    return None


def takes_connections(display):
    with socket.socket(socket.AF_UNIX) as probe:
        try:
            probe.connect("/tmp/.X11-unix/X" + display)
            return True
        except OSError:
            return False


def stop(process):
    """Ends the process with everything it started."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def outer():
    """Starts Xvfb first, so that the accessibility bus and its registry,
    which the session bus starts on demand, know the display and can type."""
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401
    except (ImportError, ValueError) as error:
        skip("AT-SPI für Python fehlt (python3-pyatspi, gir1.2-atspi-2.0): %s" % error)
    for tool in ("Xvfb", "matchbox-window-manager", "dbus-run-session", "/usr/libexec/at-spi-bus-launcher"):
        if not shutil.which(tool) and not os.access(tool, os.X_OK):
            skip("%s fehlt (xvfb, matchbox-window-manager, dbus, at-spi2-core)" % tool)

    # Another test run may take a display at the same moment: the next one is tried.
    xvfb = None
    manager = None
    inner = None
    try:
        for number in range(90, 190):
            display = str(number)
            if os.path.exists("/tmp/.X%s-lock" % display):
                continue
            xvfb = subprocess.Popen(["Xvfb", ":" + display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            if wait_for(lambda: takes_connections(display) or xvfb.poll() is not None, 5) and xvfb.poll() is None:
                break
            stop(xvfb)
            xvfb = None
        if xvfb is None:
            skip("Xvfb startet nicht")
        # A window manager makes new windows active, as on a desktop: Qt's
        # shortcuts fire only in the active window.
        manager = subprocess.Popen(["matchbox-window-manager", "-use_titlebar", "no", "-display", ":" + display],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        env = dict(os.environ, TOURBUCH_ATSPI_INNER="1", DISPLAY=":" + display, NO_AT_BRIDGE="0",
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="tourbuch-atspi-run-"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        # A group of its own: the buses it starts end with it, and none keeps
        # CTest's output pipe open.
        inner = subprocess.Popen(["dbus-run-session", "--", sys.executable] + sys.argv, env=env,
                                 start_new_session=True)
        try:
            return inner.wait(LIMIT_SECONDS)
        except subprocess.TimeoutExpired:
            print("FAIL: took longer than %d s" % LIMIT_SECONDS)
            return 1
    finally:
        for process in (inner, manager, xvfb):
            stop(process)
        if inner is not None:
            shutil.rmtree(env["XDG_RUNTIME_DIR"], ignore_errors=True)


if os.environ.get("TOURBUCH_ATSPI_INNER") != "1":
    sys.exit(outer())

import pyatspi  # noqa: E402
from gi.repository import Atspi  # noqa: E402

program, tool, help_file = sys.argv[1:4]
failures = []
dump = os.environ.get("TOURBUCH_ATSPI_DUMP") == "1"


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def nodes(root, depth=0):
    if root is None or depth > 40:
        return
    yield root, depth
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


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def find(root, roles=None, name=None):
    if isinstance(roles, str):
        roles = (roles,)
    for node, _ in nodes(root):
        try:
            if (roles is None or node.getRoleName() in roles) and (name is None or node.name == name):
                return node
        except Exception:
            continue
    return None


def show(root):
    for node, depth in nodes(root):
        try:
            print("  " * depth + "%s %r" % (node.getRoleName(), node.name))
        except Exception:
            pass


def windows(app):
    result = []
    for i in range(app.childCount if app else 0):
        try:
            result.append(app.getChildAtIndex(i))
        except Exception:
            pass
    return [w for w in result if w is not None]


def window_named(app, name):
    for w in windows(app):
        try:
            if w.name == name and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        except Exception:
            continue
    return None


def focused_names(app):
    """The focused control and, in a list, its focused cell."""
    names = []
    for w in windows(app):
        for node, _ in nodes(w):
            try:
                if node.getState().contains(pyatspi.STATE_FOCUSED):
                    names.append(node.name)
            except Exception:
                continue
    return names


KEYSYMS = {"down": 0xFF54, "up": 0xFF52, "return": 0xFF0D, "tab": 0xFF09, "escape": 0xFF1B}
# Xvfb's keymap puts the left Control key at code 37.
CONTROL_L_KEYCODE = 37


def point_at(window):
    """Xvfb runs without a window manager, so the keyboard goes to the window
    under the pointer: the pointer rests in the window being typed into."""
    if window is None:
        return
    box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "abs")
    time.sleep(0.1)


def key(name, ctrl=False):
    sym = KEYSYMS.get(name, ord(name) if len(name) == 1 else 0)
    if ctrl:
        Atspi.generate_keyboard_event(CONTROL_L_KEYCODE, None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(sym, None, Atspi.KeySynthType.SYM)
    if ctrl:
        Atspi.generate_keyboard_event(CONTROL_L_KEYCODE, None, Atspi.KeySynthType.RELEASE)
    time.sleep(0.2)


def close_by_keyboard(app, window):
    """The screen reader moves the focus to "Schließen"; Space presses it."""
    button = find(window, "push button", "Schließen")
    check(button is not None and button.queryComponent().grabFocus(), "focus on 'Schließen' in '%s'" % window.name)
    wait_for(lambda: "Schließen" in focused_names(app), 3)
    point_at(window)
    key(" ")


def type_text(text):
    for ch in text:
        Atspi.generate_keyboard_event(ord(ch), None, Atspi.KeySynthType.SYM)
    time.sleep(0.3)


MENUS = {"Datei": ["Filter definieren", "Filter ein", "Filter aus", "Suchen...", "Drucken", "Ränder", "Beenden"],
         "Hilfe": ["Info"]}
# The two filter buttons are checkable: a screen reader says whether each is on.
FILTER_BUTTONS = ["Filter ein", "Filter aus"]
MAIN_BUTTONS = ["Filter ändern", "Infos", "Drucken", "Notizen", "Hilfe", "Ende"]
FORMAT_BUTTONS = ["Fett", "Kursiv", "Unterstrichen"]

work = tempfile.mkdtemp(prefix="tourbuch-atspi-")
app_process = None
try:
    shutil.copy(program, os.path.join(work, "Tourbuch"))
    shutil.copy(help_file, os.path.join(work, "Tourbuch.hlp"))
    subprocess.run([tool, "demo", work, "--addresses", "40"], check=True, stdout=subprocess.DEVNULL, timeout=30)

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               LANG="de_DE.UTF-8", LC_ALL="")
    try:
        desktop = pyatspi.Registry.getDesktop(0)
    except Exception as error:
        skip("der Accessibility-Bus startet nicht: %s" % error)
    app_process = subprocess.Popen([os.path.join(work, "Tourbuch")], cwd=work, env=env)

    def the_app():
        try:
            return next((a for a in desktop if a is not None and a.name == "Tourbuch"), None)
        except Exception:
            return None

    app = wait_for(the_app, 20)
    if app is None:
        skip("das Programm erscheint nicht auf dem Accessibility-Bus")

    title = 'JOX - Live-Veranstalter "Orbenland" 5.0'
    main = wait_for(lambda: window_named(app, title))
    if main is None or dump:
        print("windows: %r" % [(w.name, role(w)) for w in windows(app)])
    if dump:
        show(main)
    check(main is not None and role(main) == "frame", "main window is a frame named by its caption")

    menu_bar = find(main, "menu bar")
    check(menu_bar is not None, "menu bar")
    for menu_name, items in MENUS.items():
        menu = find(menu_bar, "menu item", menu_name)
        check(menu is not None, "menu '%s'" % menu_name)
        names = [m.name for m, depth in nodes(menu) if depth == 2] if menu is not None else []
        for item in items:
            check(item in names, "menu item '%s' in '%s' (read: %r)" % (item, menu_name, names))
    check(find(main, "table", "Adressen") is not None, "address list 'Adressen'")
    check(find(main, "text", "Gehe zu") is not None, "field 'Gehe zu'")
    check(find(main, None, "Beschreibung der Adresse") is not None, "description 'Beschreibung der Adresse'")
    for name in FILTER_BUTTONS:
        check(find(main, "check box", name) is not None, "filter button '%s'" % name)
    for name in MAIN_BUTTONS:
        check(find(main, ("push button", "toggle button"), name) is not None, "button '%s'" % name)

    # Keyboard alone: the output dialog, the filter list, the preview, saved as PDF.
    find(main, "table", "Adressen").queryComponent().grabFocus()
    point_at(main)
    key("p", ctrl=True)
    output = wait_for(lambda: window_named(app, "Daten ausgeben"))
    if dump and output is not None:
        show(output)
    if output is None:
        print("windows: %r, focus: %r" % ([(w.name, role(w), w.getState().contains(pyatspi.STATE_SHOWING), w.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)) for w in windows(app)], focused_names(app)))
    check(output is not None and role(output) == "dialog", "output dialog is a dialog")
    check(output is not None and find(output, "push button", "Ausgabe") is not None, "output button 'Ausgabe'")
    check(output is not None and find(output, "radio button", "Alle Adressen im Filter") is not None,
          "output choice 'Alle Adressen im Filter'")
    # The list is the third choice; "Ausgabe" is the default button.
    point_at(output)
    key("down")
    key("down")
    key("return")
    preview = wait_for(lambda: window_named(app, "Druckvorschau"), 15)
    if dump and preview is not None:
        show(preview)
    check(preview is not None and role(preview) in ("dialog", "frame", "window"), "preview is a window")
    check(preview is not None and find(preview, None, "Dokument") is not None, "preview document 'Dokument'")
    for name in ("Speichern", "Drucken"):
        check(preview is not None and find(preview, ("push button", "toggle button"), name) is not None,
              "preview toolbar '%s'" % name)
    # The page is wider than the window: the view opens at its left edge, and
    # the horizontal scroll bar says so.
    def across():
        for node, _ in nodes(preview):
            if role(node) == "scroll bar":
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if box.width > box.height > 0:
                    value = node.queryValue()
                    return value.minimumValue, value.currentValue, value.maximumValue
        return None

    scroll = wait_for(lambda: (lambda v: v if v and v[2] > v[0] else None)(across()), 5) or across()
    check(scroll is not None and scroll[2] > scroll[0], "the preview scrolls across the page %r" % (scroll,))
    check(scroll is not None and scroll[1] == scroll[0], "the preview starts at the page's left edge %r" % (scroll,))
    point_at(preview)
    key("s", ctrl=True)
    save = wait_for(lambda: window_named(app, "Speichern unter"))
    if dump and save is not None:
        show(save)
    check(save is not None, "save dialog")
    check(save is not None and find(save, "push button", "Abbrechen") is not None, "save dialog speaks German")
    pdf = os.path.join(work, "liste.pdf")
    if save is not None:
        point_at(save)
        type_text(pdf)
        key("return")
    written = wait_for(lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 10)
    check(bool(written), "PDF written by keyboard alone")
    if written and shutil.which("pdftotext"):
        time.sleep(0.5)
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, timeout=20).stdout
        check(len(text.strip()) > 0, "pdftotext reads the list")
    # Tab reaches "Schließen"; the main window is active again.
    if preview is not None:
        close_by_keyboard(app, preview)
        check(wait_for(lambda: window_named(app, "Druckvorschau") is None, 5) is not None, "the preview closes")

    # The notes window, opened by keyboard from its button.
    find(main, "push button", "Notizen").queryComponent().grabFocus()
    wait_for(lambda: "Notizen" in focused_names(app), 3)
    point_at(main)
    key(" ")
    notes = wait_for(lambda: window_named(app, "Notizen"))
    if dump and notes is not None:
        show(notes)
    check(notes is not None and role(notes) in ("frame", "dialog", "window"), "notes window is a window")
    if notes is not None:
        toolbar = find(notes, ("tool bar", "filler"), "Formatleiste")
        check(toolbar is not None, "notes toolbar 'Formatleiste'")
        for name in FORMAT_BUTTONS:
            check(find(toolbar, "check box", name) is not None, "notes toolbar button '%s'" % name)
        check(find(notes, None, "Notiz") is not None, "notes editor 'Notiz'")
        check(find(notes, "push button", "Schließen") is not None, "notes button 'Schließen'")
        close_by_keyboard(app, notes)
        check(wait_for(lambda: window_named(app, "Notizen") is None, 5) is not None, "the notes window closes")

finally:
    if app_process is not None:
        app_process.kill()
        app_process.wait(10)
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print("%d failed" % len(failures))
    sys.exit(1)
print("all passed")
