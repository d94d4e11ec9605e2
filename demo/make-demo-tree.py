#!/usr/bin/env python3
"""Writes the sample BBS tree of demo/: node 001's configuration record and a
few days of its activity log.

  VANTOSET.001          205 bytes, as the editor saves them: every form field
                        blank-padded to its width and ended by a NUL, spare
                        bytes zero, version "V 5.0", addOverlay 'O' (replace)
  C/WC30/ACTIVITY.001   Wildcat's log of node 001, CR LF lines, with about 25
                        dropped carriers, so that the bulletin has two pages

Run it again to get the same bytes; the results are committed beside it.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def slot(text, size, width=None):
    """A record slot: the text (blank-padded to width for a form field), a NUL,
    and zeros to the slot's size."""
    data = text.encode("ascii")
    if width is not None:
        data = data.ljust(width, b" ")
    data += b"\0"
    assert len(data) <= size, text
    return data.ljust(size, b"\0")


def record():
    data = b"".join([
        slot("VANTOREL DEMO BBS", 25, 24),
        slot("Carrier", 16, 15),
        slot("Dropper", 26, 25),
        slot("C:\\WC30", 45, 43),
        slot("C:\\WC30\\DISP\\HELLO9.BBS", 45, 43),
        slot("@78@", 6, 4),  # header box: light grey background, dark grey
        slot("@09@", 6, 4),  # column heading
        slot("@0F@", 6, 4),  # detail lines 1, 4, 7 ...
        slot("@09@", 6, 4),  # detail lines 2, 5, 8 ...
        slot("@0B@", 6, 4),  # detail lines 3, 6, 9 ...
        slot("@0C@", 6, 4),  # sysop name
        slot("001", 4),
        slot("V 5.0", 6),
        slot("O", 2, 1),
    ])
    assert len(data) == 205
    return data


def main():
    with open(os.path.join(HERE, "VANTOSET.001"), "wb") as out:
        out.write(record())
    log_dir = os.path.join(HERE, "C", "WC30")
    os.makedirs(os.path.join(log_dir, "DISP"), exist_ok=True)
    with open(os.path.join(log_dir, "ACTIVITY.001"), "wb") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "bench", "make-activity-log.py"),
                        "500", "--seed", "1", "--drop-rate", "0.7", "--start", "03-12-93"],
                       stdout=out, check=True)


if __name__ == "__main__":
    main()
