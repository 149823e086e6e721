#!/usr/bin/python3
"""box_text.py PID: prints the text of every alert box that the process PID
shows, as a screen reader reads it over AT-SPI: the labels, one a line.
Prints nothing while there is none."""
import sys

import pyatspi


def labels(accessible, found):
    for child in accessible:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            found.append(child.name)
        labels(child, found)


def main():
    pid = int(sys.argv[1])
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is not None and window.getRole() == pyatspi.ROLE_ALERT:
                found = []
                labels(window, found)
                print("\n".join(found))


if __name__ == "__main__":
    main()
