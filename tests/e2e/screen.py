#!/usr/bin/python3
"""Prints what the user sees of the running program through the accessibility tree (AT-SPI),
one element a line, indented by depth: role | name, then its states and value where it has them.

usage: screen.py APPLICATION_NAME
Exits 1 when no such application is on the accessibility bus.
"""
import sys

import pyatspi

STATES = {pyatspi.STATE_CHECKED: "checked", pyatspi.STATE_SELECTED: "selected"}


def describe(element, depth, lines):
    states = element.getState()
    if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
        return
    line = "  " * depth + element.getRoleName() + " | " + (element.name or "")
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
            describe(child, depth + 1, lines)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == sys.argv[1]:
            lines = []
            describe(application, 0, lines)
            print("\n".join(lines))
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
