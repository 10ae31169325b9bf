#!/usr/bin/python3
"""Random flats for the rent-increase computation, checked against Python's own exact decimals.

Usage: check_vypocet.py DRIVER [COUNT]

The script makes the cases (fixed seed), runs the driver over them and compares every result
with what it computes here from the rules of the computation, with the decimal module at 80
digits. Besides plain random flats it aims at the places where a careless implementation goes
wrong: rates, percents and increases that are exact halves or within a heller of one, rents that
land exactly on a unit, values left from the previous flat, refused rounding codes, huge amounts.
"""
import random
import subprocess
import sys
from decimal import Decimal as D, ROUND_FLOOR, ROUND_HALF_UP, Context, Inexact, localcontext, getcontext

getcontext().prec = 80

ERR_RENT = "chybně nastavený měsíční nájem"
ERR_AREA = "chybně nastavená podlahová plocha"
ERR_TARGET = "chybně nastavený cílový nájem"
ERR_YEAR = "chybně nastavený rok"
ERR_ZERO_RATE = "nulový aktuální nájem"
ERR_CODE = "chybné zaokrouhlení"
FACTORS = {0: 100, 1: 2, 2: 1, 3: 10}


def fmt(x):
    return format(x, "f")


def k_th_root(x, k):
    if k == 1:
        return x
    if k == 2:
        return x.sqrt()
    if k == 4:
        return x.sqrt().sqrt()
    return x ** (D(1) / D(k))


def reaches(target, rate, k, bound):
    """Exactly: is 100 * ((target / rate) ** (1/k) - 1) >= bound?"""
    with localcontext(Context(prec=200, traps=[Inexact])):
        return target >= rate * (1 + bound / 100) ** k


def percent(target, rate, k):
    raw = (k_th_root(target / rate, k) - 1) * 100
    p = raw.quantize(D("0.1"), ROUND_HALF_UP)
    if p < 0:
        return D(0)  # well below any edge that matters
    # the root is rounded at 80 digits: make sure of the rounding at both edges
    while p > 0 and not reaches(target, rate, k, p - D("0.05")):
        p -= D("0.1")
    while reaches(target, rate, k, p + D("0.05")):
        p += D("0.1")
    return p


class Model:
    def __init__(self):
        self.rent = self.area = self.target = self.year = D(0)
        self.factor = 100

    def set_code(self, code):
        if code in (0, 1, 2, 3):  # 1.0 is 1 too
            self.factor = FACTORS[int(code)]
            return ""
        return ERR_CODE

    def compute(self):
        zero = (D(0),) * 5
        if self.rent <= 0:
            return (ERR_RENT,) + zero
        if self.area <= 0:
            return (ERR_AREA,) + zero
        rate = (self.rent / self.area).quantize(D("0.01"), ROUND_HALF_UP)
        with_rate = (rate,) + zero[1:]
        if self.target <= 0:
            return (ERR_TARGET,) + with_rate
        if self.year not in (2007, 2008, 2009, 2010):
            return (ERR_YEAR,) + with_rate
        if rate == 0:
            return (ERR_ZERO_RATE,) + with_rate
        p = percent(self.target, rate, 2011 - int(self.year))
        if p == 0:
            return ("", rate, D(0), D(0), rate, self.rent)
        per_m2 = (rate * p).quantize(D(1), ROUND_HALF_UP) / 100
        new_rate = rate + per_m2
        new_rent = (self.area * new_rate * self.factor).quantize(D(1), ROUND_FLOOR) / self.factor
        return ("", rate, p, per_m2, new_rate, new_rent)


def hellers(n):
    return D(n) / 100


def cases(rnd, count):
    """Yields (year, code, rent, area, target) as texts, "-" for a value not set again."""
    years = [2007, 2008, 2009, 2010]
    out = []

    def flat(year, code, rent, area, target):
        out.append(tuple(x if isinstance(x, str) else fmt(D(x)) for x in (year, code, rent, area, target)))

    for _ in range(count):
        kind = rnd.randrange(12)
        year = rnd.choice(years)
        k = 2011 - year
        code = rnd.randrange(4)
        if kind <= 2:  # plain flats
            area = hellers(rnd.randint(1000, 20000))
            if rnd.random() < 0.3:
                area = D(rnd.randint(100000, 2000000)) / 10000  # a room sum has 4 decimals
            flat(year, code, hellers(rnd.randint(10000, 1500000)), area, hellers(rnd.randint(2000, 15000)))
        elif kind == 3:  # the rate is an exact half: area a multiple of 2 m2
            area_h = 200 * rnd.randint(5, 100)
            r = rnd.randint(500, 9000)
            rent_h = area_h * (2 * r + 1) // 200
            flat(year, code, hellers(rent_h), hellers(area_h), hellers(rnd.randint(2000, 15000)))
        elif kind in (4, 5):  # the percent sits on, or within a heller of, a half
            r = 2000 * rnd.randint(1, 5) if k == 1 else rnd.randint(1500, 6000)
            m = rnd.randint(1, 600 if k == 1 else 150)
            edge = D(1999 + 2 * m) / 2000
            t = (D(r) * edge ** k).quantize(D(1), ROUND_HALF_UP) + rnd.choice([-1, 0, 0, 1])
            area = hellers(rnd.randint(2000, 15000))
            rent = (area * D(r) / 100).quantize(D("0.01"))
            # the rent must give back the rate r exactly
            if (rent / area).quantize(D("0.01"), ROUND_HALF_UP) != hellers(r):
                rent = hellers(r) * area  # 4 decimals, exact
            flat(year, code, rent, area, hellers(max(t, 1)))
        elif kind == 6:  # rate x percent is a half heller; the target in the middle of m's range
            while True:
                r = rnd.randint(1500, 6000)
                m = rnd.randint(1, 400)
                if (r * m) % 1000 == 500:
                    break
            mid = D(2000 + 2 * m) / 2000
            t = (D(r) * mid ** k).quantize(D(1), ROUND_HALF_UP)
            area = hellers(2 * rnd.randint(500, 5000))
            flat(year, code, hellers(r) * area, area, hellers(t))
        elif kind == 7:  # the new rent lands exactly on a unit or just under it
            area = hellers(rnd.randint(2000, 10000))
            flat(year, code, hellers(rnd.randint(50000, 500000)), area, hellers(rnd.randint(5000, 9000)))
        elif kind == 8:  # refused inputs
            choice = rnd.randrange(7)
            rent, area, target = hellers(rnd.randint(10000, 900000)), hellers(rnd.randint(1000, 20000)), D("60.00")
            y = year
            if choice == 0:
                rent = -rent if rnd.random() < 0.5 else D(0)
            elif choice == 1:
                area = D(0) if rnd.random() < 0.5 else -area
            elif choice == 2:
                target = D(0) if rnd.random() < 0.5 else D("-5.5")
            elif choice == 3:
                y = rnd.choice([2006, 2011, 1990, 2030])
            elif choice == 4:
                y = "2008.5"
            elif choice == 5:  # rate below half a heller
                rent, area = D("0.04"), D("10.00")
            else:
                rent, area = D(0), D(0)
            flat(y, code, rent, area, target)
        elif kind == 9:  # values kept from before: only some are set again
            fields = [rnd.choice(years), rnd.randrange(4), hellers(rnd.randint(10000, 900000)),
                      hellers(rnd.randint(1000, 20000)), hellers(rnd.randint(2000, 15000))]
            for i in range(5):
                if rnd.random() < 0.5:
                    fields[i] = "-"
            flat(*fields)
        elif kind == 10:  # refused rounding codes leave the factor in force
            flat("-", rnd.choice(["4", "-1", "1.5", "9"]), "-", "-", "-")
            if rnd.random() < 0.5:
                flat("-", "2.0", "-", "-", "-")
        else:  # amounts up to 12 integer digits and 4 decimals
            def big():
                return D(rnd.randint(1, 10 ** rnd.randint(2, 16))) / 10000
            flat(rnd.choice(years + ["2010.0"]), code, big(), big(), big())
    return out


def main():
    driver = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    rnd = random.Random(20070101)
    flats = cases(rnd, count)
    text = "".join(" ".join(f) + "\n" for f in flats)
    run = subprocess.run([driver], input=text.encode("utf-8"), capture_output=True, check=True)
    lines = run.stdout.decode("utf-8").splitlines()
    if len(lines) != len(flats):
        print(f"driver gave {len(lines)} lines for {len(flats)} flats")
        return 1

    model = Model()
    failures = 0
    kinds = {"ok": 0, "zero": 0, "error": 0}
    for f, got in zip(flats, lines):
        year, code, rent, area, target = f
        code_result = ""
        if year != "-":
            model.year = D(year)
        if code != "-":
            code_result = model.set_code(D(code))
        if rent != "-":
            model.rent = D(rent)
        if area != "-":
            model.area = D(area)
        if target != "-":
            model.target = D(target)
        want = model.compute()
        kinds["error" if want[0] else ("zero" if want[2] == 0 else "ok")] += 1
        parts = got.split("|")
        ok = len(parts) == 7 and parts[0] == code_result and parts[1] == want[0]
        if ok:
            ok = all(D(g) == w for g, w in zip(parts[2:], want[1:]))
        if not ok:
            failures += 1
            if failures <= 20:
                print("flat:", " ".join(f))
                print("  got: ", got)
                print("  want:", "|".join([code_result, want[0]] + [fmt(w) for w in want[1:]]))
    print(f"{len(flats)} flats: {kinds['ok']} raised, {kinds['zero']} at 0 %, {kinds['error']} refused; "
          f"{failures} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
