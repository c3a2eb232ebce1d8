#!/usr/bin/python3
"""Reads the running client's controls over the accessibility bus (AT-SPI)
and fails when a control that shows has no name. Walks the start page, then
presses tool bar buttons through AT-SPI itself and walks each page again.

Usage: atspi_walk.py PROGRAM-FILE-NAME
"""
import sys
import time

import pyatspi

PROGRAM = sys.argv[1]
# Controls a user acts on.
CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_LIST, pyatspi.ROLE_MENU_ITEM,
}
# Web content is the pages' own, not the program's controls.
WEB = {pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME}


def find_app(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == PROGRAM and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def walk(node, out, depth=0):
    if node is None or depth > 40 or len(out) > 20000:
        return
    try:
        states = node.getState()
        role = node.getRole()
    except Exception:
        return
    if not states.contains(pyatspi.STATE_SHOWING) and depth > 1:
        return
    out.append(node)
    if role in WEB:
        return
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), out, depth + 1)


def controls(app):
    nodes = []
    walk(app, nodes)
    found = []
    for n in nodes:
        try:
            if n.getRole() in CONTROLS and n.getState().contains(pyatspi.STATE_SHOWING):
                found.append(n)
        except Exception:
            pass
    return found


def check(app, page):
    shown = controls(app)
    missing = [f"{n.getRoleName()} (parent: {n.parent.name if n.parent else ''!s})"
               for n in shown if not (n.name or "").strip()]
    names = sorted({(n.name or "") for n in shown})
    print(f"{page}: {len(shown)} controls showing, {len(missing)} without a name")
    if missing:
        print("  unnamed: " + "; ".join(missing))
    return shown, names, missing


def press(app, name):
    for n in controls(app):
        if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name:
            action = n.queryAction()
            for i in range(action.nActions):
                if action.getName(i) in ("Press", "press", "click"):
                    action.doAction(i)
                    return True
            action.doAction(0)
            return True
    return False


def main():
    app = find_app(60)
    if app is None:
        print(f"FAIL: {PROGRAM} did not appear on the accessibility bus")
        return 1
    failures = 0
    # The window is built and its catalogue read a moment after it shows.
    time.sleep(2)
    shown, names, missing = check(app, "start page")
    failures += len(missing)
    for needed in ("播放", "精品", "下载", "设置", "最小化", "关闭", "搜索"):
        if needed not in names:
            print(f"FAIL: no control named {needed} on the start page")
            failures += 1
    for tool, page, expect in (("儿歌", "a song category", "第1页"),
                               ("播放", "the player", "下一个"),
                               ("下载", "the downloads", None)):
        if not press(app, tool):
            print(f"FAIL: could not press {tool}")
            failures += 1
            continue
        time.sleep(1.0)
        shown, names, missing = check(app, page)
        failures += len(missing)
        if expect and expect not in names:
            print(f"FAIL: {page} shows no control named {expect}")
            failures += 1
    print("PASS" if failures == 0 else f"FAIL: {failures} problems")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
