#!/usr/bin/env python3
"""Writes a Wildcat-style activity log of one node, CR LF lines.

Each call is a sign-on line, its connect details, a run of ordinary activity
lines, and either a normal log-off or a dropped carrier. Some calls are the
sysop's local log-ons, a few callers sign on at a full hour. The same seed
always gives the same log.

--dense makes the calls short (2 to 6 activity lines) and half of them drop,
so that about 30 % of the lines are sign-ons, connect details or drops: a
million lines give about 60,000 drops and a bulletin of some 6.5 MB.

usage: make-activity-log.py LINES [--seed N] [--drop-rate R] [--dense] [--start MM-DD-YY]
       > ACTIVITY.001
"""

import argparse
import random
import sys

FIRST_NAMES = [
    "JOHN", "MARY", "DAVE", "SUSAN", "MIKE", "LINDA", "BOB", "KAREN", "STEVE", "DONNA",
    "RICK", "BETTY", "TOM", "ANGELA", "FRANK", "JUDY", "GARY", "NANCY", "PAUL", "CAROL",
    "WALT", "DEBBIE", "ERNIE", "SHIRLEY", "BARTHOLOMEW", "AL", "JIM", "PEGGY", "LOU", "VERN",
]
LAST_NAMES = [
    "SMITH", "JOHNSON", "MILLER", "DAVIS", "GARCIA", "WILSON", "ANDERSON", "TAYLOR", "MOORE",
    "JACKSON", "MARTIN", "LEE", "THOMPSON", "WHITE", "HARRIS", "CLARK", "LEWIS", "ROBINSON",
    "WALKER", "YOUNG", "KOWALSKI", "O'MALLEY", "VANDERWESTHUIZEN", "NGUYEN", "OKAFOR", "FINCH",
]
SPEEDS = [2400, 2400, 2400, 9600, 9600, 14400, 14400, 1200, 300]
FILES = [
    "PKZ204G.EXE", "ARJ241A.EXE", "TELIX322.ZIP", "QMODEM45.ZIP", "DOOM1_4.ZIP", "TDRAW463.ZIP",
    "LHA213.EXE", "SCAN106.ZIP", "GIFLINK.ZIP", "WOLF3D14.ZIP", "NEWUSER.TXT", "BBSLIST.ZIP",
]
DOORS = ["TRADEWARS", "LORD", "BLACKJACK", "USURPER", "BRE", "GLOBALWAR"]
PROTOCOLS = ["Zmodem", "Ymodem", "Xmodem", "Kermit"]
CONFERENCES = ["Main Board", "PC Users", "Amiga Corner", "Trading Post", "Adults Only"]
SYSOP = ("CARRIER", "DROPPER")


class Log:
    def __init__(self, out, lines, seed, drop_rate, activity, start):
        self.out = out
        self.activity_lines = activity
        self.left = lines
        self.random = random.Random(seed)
        self.drop_rate = drop_rate
        month, day, year = (int(part) for part in start.split("-"))
        self.month, self.day, self.year = month, day, year
        self.minute = 6 * 60 + 12  # minutes since midnight
        self.buffer = []

    def date(self):
        return "%02d-%02d-%02d" % (self.month, self.day, self.year % 100)

    def advance(self, minutes):
        self.minute += minutes
        while self.minute >= 24 * 60:
            self.minute -= 24 * 60
            self.day += 1
            if self.day > 28:
                self.day = 1
                self.month = self.month % 12 + 1
                if self.month == 1:
                    self.year += 1

    def time(self):
        return "%02d:%02d" % divmod(self.minute, 60)

    def line(self, text):
        if self.left <= 0:
            return
        self.buffer.append(self.time() + " " + text + "\r\n")
        self.left -= 1
        if len(self.buffer) >= 8192:
            self.flush()

    def flush(self):
        self.out.write("".join(self.buffer).encode("ascii"))
        self.buffer = []

    def activity(self, r):
        roll = r.random()
        if roll < 0.25:
            first = r.randint(1, 3000)
            return "Read messages %d-%d in conference %d" % (first, first + r.randint(0, 40),
                                                             r.randint(0, 4))
        if roll < 0.40:
            return "Downloaded %s (%s) %d bytes" % (r.choice(FILES), r.choice(PROTOCOLS),
                                                    r.randint(2000, 900000))
        if roll < 0.47:
            return "Uploaded %s (%s) %d bytes" % (r.choice(FILES), r.choice(PROTOCOLS),
                                                  r.randint(2000, 400000))
        if roll < 0.60:
            conference = r.randint(0, 4)
            return "Joined conference %d - %s" % (conference, CONFERENCES[conference])
        if roll < 0.70:
            return "Opened door %s" % r.choice(DOORS)
        if roll < 0.78:
            return "Left message #%d to %s" % (r.randint(1, 9999), r.choice(["ALL", "SYSOP"]))
        if roll < 0.85:
            return "Searched file areas for %s" % r.choice(["*.ZIP", "DOOM*", "MODEM", "GIF"])
        if roll < 0.92:
            return "Listed files in area %d" % r.randint(1, 30)
        return "Bulletin %d read" % r.randint(1, 12)

    def call(self):
        r = self.random
        self.advance(r.randint(1, 40))
        local = r.random() < 0.05
        if local:
            first, last = SYSOP
            self.line("%s %s [1] on locally, %s" % (first, last, self.date()))
        else:
            first, last = r.choice(FIRST_NAMES), r.choice(LAST_NAMES)
            if r.random() < 0.03:
                self.minute -= self.minute % 60  # a sign-on at a full hour
            speed = r.choice(SPEEDS)
            self.line("Incoming call at %d bps" % speed)
            self.line("%s %s [1] at %d bps on 1, %s" % (first, last, speed, self.date()))
            mnp = "Y" if speed >= 9600 or (speed == 2400 and r.random() < 0.3) else "N"
            ansi = "Y" if r.random() < 0.8 else "N"
            self.line("* Databits:8 Parity:N Stopbits:1 ANSI Detected:%s MNP:%s CONF:%d"
                      % (ansi, mnp, r.randint(0, 4)))
        for _ in range(r.randint(*self.activity_lines)):
            self.advance(r.randint(0, 3))
            self.line(self.activity(r))
        self.advance(r.randint(0, 2))
        if not local and r.random() < self.drop_rate:
            self.line("DROPPING CARRIER")
        else:
            self.line("%s %s logged off normally" % (first, last))

    def write(self):
        while self.left > 0:
            self.call()
        self.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("lines", type=int)
    parser.add_argument("--seed", type=int, default=1993)
    parser.add_argument("--drop-rate", type=float)
    parser.add_argument("--dense", action="store_true")
    parser.add_argument("--start", default="01-15-93")
    args = parser.parse_args()
    drop_rate = args.drop_rate if args.drop_rate is not None else 0.5 if args.dense else 0.4
    activity = (2, 6) if args.dense else (3, 18)
    Log(sys.stdout.buffer, args.lines, args.seed, drop_rate, activity, args.start).write()


if __name__ == "__main__":
    main()
