#!/usr/bin/env python3
"""The matrix as a screen reader sees it, read from outside the process.

Starts the real application in demo mode on a private X server and a private
session bus, then reads it through AT-SPI with pyatspi: the matrix must be a
table with a name and with row and column headers (a row header reads its
project's name and renames it as its action), the settings button takes
focus, every day cell must say whether it is
checked (made progress) or not, in its state and its description, a noted cell carries its note in the
description, and toggling a cell through its action switches its checked
state and no other cell's.

    atspi_matrix.py PATH_TO_TREVALIN

Exit status 77 (skipped) only when the session bus or the AT-SPI registry
cannot start here; anything else that goes wrong fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print(f"SKIP: {reason}", flush=True)
    sys.exit(SKIP)


def fail(reason):
    print(f"FAIL: {reason}", flush=True)
    sys.exit(1)


def reexec_in_private_session():
    """A private session bus, and no network where that is allowed."""
    if os.environ.get("TREVALIN_ATSPI_INSIDE"):
        return
    runner = shutil.which("dbus-run-session")
    if not runner:
        skip("no session bus can start: dbus-run-session is not installed (package dbus-daemon)")
    command = [runner, "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]]
    unshare = shutil.which("unshare")
    if unshare and subprocess.run([unshare, "-rn", "true"], capture_output=True).returncode == 0:
        command = [unshare, "-rn", *command]
    env = dict(os.environ, TREVALIN_ATSPI_INSIDE="1")
    os.execve(command[0], command, env)


def wait_for(predicate, seconds, step=0.1):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def check_registry():
    """The accessibility bus comes from org.a11y.Bus on the session bus."""
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    except GLib.Error as error:
        skip(f"the AT-SPI bus did not start on the private session bus: {error.message}")
    if not reply.unpack()[0]:
        skip("the AT-SPI bus launcher gave no address")


def start_xvfb(work):
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        fail("Xvfb is not installed")
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                               "-screen", "0", "1400x900x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    display = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not display.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            display += chunk
    if not display.strip():
        server.kill()
        fail("Xvfb did not start")
    return server, ":" + display.decode().strip()


def states(accessible):
    return accessible.getState()


def walk(accessible, depth=0):
    yield accessible
    if depth > 40:
        return
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    if len(sys.argv) != 2:
        fail("usage: atspi_matrix.py PATH_TO_TREVALIN")
    binary = sys.argv[1]
    reexec_in_private_session()
    check_registry()

    import pyatspi

    try:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
    except Exception as error:  # the registry daemon is started on demand
        skip(f"the AT-SPI registry did not answer: {error}")

    work = tempfile.mkdtemp(prefix="trevalin-atspi-")
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    server, display = start_xvfb(work)
    log = open(os.path.join(work, "app.log"), "w")
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_RUNTIME_DIR": runtime,
        "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "TZ": os.environ.get("TZ", "Europe/Berlin"),
    }
    app = subprocess.Popen([binary, "--demo"], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        run_checks(pyatspi, desktop, app)
    except SystemExit:
        raise
    except Exception as error:
        fail(f"{type(error).__name__}: {error}")
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
        server.terminate()
        server.wait()
        log.close()
        if os.environ.get("TREVALIN_ATSPI_KEEP"):
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("PASS", flush=True)


def find_application(desktop, pid):
    for index in range(desktop.childCount):
        child = desktop.getChildAtIndex(index)
        try:
            if child is not None and child.get_process_id() == pid:
                return child
        except Exception:
            continue
    return None


def find_table(pyatspi, application):
    for accessible in walk(application):
        if accessible.getRole() == pyatspi.ROLE_TABLE:
            try:
                table = accessible.queryTable()
            except NotImplementedError:
                continue
            if table.nRows > 0:
                return accessible, table
    return None


def run_checks(pyatspi, desktop, app):
    application = wait_for(lambda: app.poll() is None and find_application(desktop, app.pid), 30)
    if app.poll() is not None:
        fail(f"the application exited with status {app.returncode}")
    if not application:
        fail("the application did not register with the AT-SPI registry")
    found = wait_for(lambda: find_table(pyatspi, application), 30, step=0.3)
    if not found:
        fail("no table with rows in the accessibility tree: the matrix has no Table interface")
    matrix, table = found
    rows, columns = table.nRows, table.nColumns
    print(f"matrix: {matrix.name!r}, {rows} rows x {columns} columns")
    if not matrix.name:
        fail("the matrix table has no name")
    if columns < 2:
        fail(f"the matrix has {columns} columns")

    marks = {}
    noted = []
    for row in range(rows):
        header = table.getRowHeader(row)
        project = table.getRowDescription(row)
        # The header reads the project's name; renaming it is its action.
        if header is None or not project or header.name != project:
            fail(f"row {row} has no header reading project {project!r}")
        if header.getRole() not in (pyatspi.ROLE_ROW_HEADER, pyatspi.ROLE_TABLE_ROW_HEADER):
            fail(f"row {row}: header {header.name!r} has role {header.getRoleName()}")
        header_action = header.queryAction()
        header_actions = [header_action.getName(index) for index in range(header_action.nActions)]
        if header_actions != ["Rename Project"]:
            fail(f"row {row}: header {header.name!r} has the actions {header_actions}")
        for column in range(columns):
            cell = table.getAccessibleAt(row, column)
            if cell is None:
                fail(f"no cell at {row},{column}")
            if cell.getRole() != pyatspi.ROLE_TABLE_CELL:
                fail(f"cell {row},{column} has role {cell.getRoleName()}")
            state = states(cell)
            # Qt's bridge has no "checkable" state to give; "checked" and the
            # description must agree.
            marks[(row, column)] = state.contains(pyatspi.STATE_CHECKED)
            said = "Made progress" if marks[(row, column)] else "Zero day"
            if not cell.description.startswith(said):
                fail(f"cell {cell.name!r}: checked={marks[(row, column)]} but description {cell.description!r}")
            if not cell.name.startswith(project + ", "):
                fail(f"cell {cell.name!r} does not start with its row's project {project!r}")
            if ". Note: " in cell.description:
                noted.append(cell)
    for column in (0, columns - 1):
        header = table.getColumnHeader(column)
        if header is None or header.getRole() not in (pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_TABLE_COLUMN_HEADER) or not header.name:
            fail(f"column {column} has no date header")
        if table.getColumnDescription(column) != header.name:
            fail(f"column {column}: description {table.getColumnDescription(column)!r} is not its header")
    checked = sum(marks.values())
    print(f"read {len(marks)} cells: {checked} checked, {len(marks) - checked} not, {len(noted)} with a note")
    if checked == 0 or checked == len(marks):
        fail("the demo has days with and without progress, but every cell reads the same")
    if not noted:
        fail("no cell carries its note in the description")
    print(f"noted cell: {noted[0].name!r}: {noted[0].description!r}")

    # The settings button is reached from the keyboard like any other.
    gear = [a for a in walk(application)
            if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name == "Trevalin Settings"]
    if not gear:
        fail("no settings button named 'Trevalin Settings'")
    if not states(gear[0]).contains(pyatspi.STATE_FOCUSABLE):
        fail("the settings button cannot take focus")
    print("settings button: focusable")

    # Toggle the newest day of the first row through its action, read it
    # again, and put it back.
    target = (0, columns - 1)
    cell = table.getAccessibleAt(*target)
    action = cell.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Toggle" not in names:
        fail(f"cell {cell.name!r} has no Toggle action, only {names}")
    before = marks[target]
    for expected in (not before, before):
        action.doAction(names.index("Toggle"))
        now = wait_for(lambda: states(table.getAccessibleAt(*target)).contains(pyatspi.STATE_CHECKED) == expected, 5)
        if not now:
            fail(f"after Toggle cell {cell.name!r} still reads checked={not expected}")
        print(f"toggled {cell.name!r}: checked={expected}")
        # Nothing else in its row moved.
        for column in range(columns):
            if (0, column) == target:
                continue
            other = states(table.getAccessibleAt(0, column)).contains(pyatspi.STATE_CHECKED)
            if other != marks[(0, column)]:
                fail(f"toggling {cell.name!r} changed column {column} too")


if __name__ == "__main__":
    main()
