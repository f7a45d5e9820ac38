#!/usr/bin/python3
"""Watches what the user sees of a program through the accessibility tree (AT-SPI) and writes it
into a file whenever FILE.wanted appears (removing it once done): one element a line, indented
by depth, role | name, then its states and value where it has them. FILE.places gets where the
windows, buttons, fields and lists are on the screen at the same time: role | name | x y width
height, one element a line; each popup shown starts with a line "popup | name | x y width height",
and the elements after it, up to the next such line, are the popup's. FILE.descriptions gets the
description of each element that has one, as assistive technology keeps it: role | name |
description, one element a line. FILE.focus gets the element
that holds the keyboard focus, role | name, or nothing when none does.

Popups (the popover, menus) are not children of the application in the tree: they are found by
the events they send when they show, so the watcher must run before they open.

usage: screen.py APPLICATION_NAME FILE
"""
import os
import sys

import pyatspi
from gi.repository import GLib

STATES = {pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_SELECTED: "selected"}
PLACED = {"frame", "dialog", "alert", "file chooser", "push button", "text", "list", "tree", "table", "menu item",
          "check box", "radio button", "scroll pane", "scroll bar",
          "label", "slider"}


def place(element, role, places, always=False):
    if role not in PLACED and not always:
        return
    try:
        x, y, width, height = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return
    places.append("%s | %s | %d %d %d %d" % (role, element.name or "", x, y, width, height))


def describe(element, depth, lines, places, descriptions, focused):
    states = element.getState()
    if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
        return
    role = element.getRoleName()
    if depth > 0:
        place(element, role, places)
        if element.description:
            descriptions.append("%s | %s | %s" % (role, element.name or "", element.description))
    if states.contains(pyatspi.STATE_FOCUSED):
        focused.append(role + " | " + (element.name or ""))
    line = "  " * depth + role + " | " + (element.name or "")
    marks = [word for state, word in STATES.items() if states.contains(state)]
    if marks:
        line += " | " + " ".join(marks)
    try:
        value = element.queryValue()
        line += " | value %g of %g to %g" % (value.currentValue, value.minimumValue, value.maximumValue)
    except NotImplementedError:
        pass
    try:
        text = element.queryText()
        content = text.getText(0, -1)
        if content and content != element.name:
            line += " | text " + content.replace("\n", "\\n")
    except NotImplementedError:
        pass
    lines.append(line)
    for index in range(element.childCount):
        child = element.getChildAtIndex(index)
        if child is not None:
            describe(child, depth + 1, lines, places, descriptions, focused)


def main():
    name, path = sys.argv[1], sys.argv[2]
    popups = []

    def top_of(element):
        while True:
            parent = element.parent
            if parent is None or parent.getRole() == pyatspi.ROLE_APPLICATION:
                return element
            element = parent

    def heard(event):
        try:
            application = event.source.getApplication()
            if application is None or application.name != name:
                return
            top = top_of(event.source)
            if all(top != known for known in popups):
                popups.append(top)
        except Exception:  # the element went away meanwhile
            pass

    def write():
        # Only when asked: reading the tree keeps the program busy.
        if not os.path.exists(path + ".wanted"):
            return True
        lines = []
        places = []
        descriptions = []
        focused = []
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                application = desktop.getChildAtIndex(index)
                if application is not None and application.name == name:
                    describe(application, 0, lines, places, descriptions, focused)
                    break
            for popup in list(popups):
                try:
                    if popup.getState().contains(pyatspi.STATE_SHOWING) and popup.getRoleName() != "frame":
                        place(popup, "popup", places, always=True)
                        describe(popup, 1, lines, places, descriptions, focused)
                except Exception:
                    popups.remove(popup)
        except Exception:
            lines = []
            places = []
            descriptions = []
            focused = []
        with open(path + ".descriptions.new", "w", encoding="utf-8") as file:
            file.write("\n".join(descriptions) + "\n")
        os.replace(path + ".descriptions.new", path + ".descriptions")
        with open(path + ".focus.new", "w", encoding="utf-8") as file:
            file.write("".join(line + "\n" for line in focused))
        os.replace(path + ".focus.new", path + ".focus")
        with open(path + ".places.new", "w", encoding="utf-8") as file:
            file.write("\n".join(places) + "\n")
        os.replace(path + ".places.new", path + ".places")
        with open(path + ".new", "w", encoding="utf-8") as file:
            file.write("\n".join(lines) + "\n")
        os.replace(path + ".new", path)
        os.remove(path + ".wanted")
        return True

    pyatspi.Registry.registerEventListener(
        heard, "object:state-changed:showing", "object:state-changed:focused", "window:activate")
    # As a screen reader does: told of a new name or description, the tree it keeps reads it (the
    # program tells only those who listen).
    pyatspi.Registry.registerEventListener(lambda event: None, "object:property-change:accessible-name",
                                           "object:property-change:accessible-description")
    GLib.timeout_add(50, write)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
