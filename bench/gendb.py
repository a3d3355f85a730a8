#!/usr/bin/env python3
# gendb.py: writes a synthetic units data file of a chosen number of units,
# shaped like the shipped database, for measuring how the program scales.
"""Write a synthetic units database.

    gendb.py N [-o FILE] [--seed S]

The file holds a small core of real units (the SI, its prefixes, feet,
gallons, BTU ...) so that ordinary conversions such as '3 ft' to cm work
against it, and then invented units up to exactly N units in all.  The
invented part has the shapes of a real database: families of units, each
member a ratio of the one before (chains of definitions, as inch, foot, yard,
mile), second names for existing units, compound units built from two
families, units written with a prefix, invented prefixes, nonlinear units
(offset scales, square laws, decibel-like scales), tables of points, unit
lists, section banners, comments and continued lines.  Every definition is
valid: `quorvex -q -c -f FILE` prints nothing.  The same N and seed always
give the same file.
"""

import argparse
import random
import sys

PRIMITIVES = """\
s               !               # second
m               !               # metre
kg              !               # kilogram
A               !               # ampere
K               !               # kelvin
mol             !               # mole
cd              !               # candela
radian          !dimensionless  # plane angle
bit             !               # unit of information
"""

# Long and short names of the decimal and binary prefixes.
PREFIXES = [
    ("quetta", "Q", "1e30"), ("ronna", "R", "1e27"), ("yotta", "Y", "1e24"),
    ("zetta", "Z", "1e21"), ("exa", "E", "1e18"), ("peta", "P", "1e15"),
    ("tera", "T", "1e12"), ("giga", "G", "1e9"), ("mega", "M", "1e6"),
    ("kilo", "k", "1e3"), ("hecto", "h", "1e2"), ("deka", "da", "1e1"),
    ("deci", "d", "1e-1"), ("centi", "c", "1e-2"), ("milli", "m", "1e-3"),
    ("micro", "u", "1e-6"), ("nano", "n", "1e-9"), ("pico", "p", "1e-12"),
    ("femto", "f", "1e-15"), ("atto", "a", "1e-18"), ("zepto", "z", "1e-21"),
    ("yocto", "y", "1e-24"), ("ronto", "r", "1e-27"), ("quecto", "q", "1e-30"),
    ("kibi", "Ki", "2^10"), ("mebi", "Mi", "2^20"), ("gibi", "Gi", "2^30"),
    ("tebi", "Ti", "2^40"),
]

# Real units that the benchmarks and the timing script convert.  Each line
# is NAME DEFINITION; the generator counts them as units.
CORE = """\
second          s
sec             second
minute          60 s
min             minute
hour            60 min
hr              hour
day             24 hr
week            7 day
year            365.25 day
meter           m
metre           meter
gram            1|1000 kg
g               gram
kilogram        kg
ampere          A
amp             ampere
kelvin          K
mole            mol
candela         cd
byte            8 bit
B               byte
degree          1|180 pi radian
deg             degree
pi              3.14159265358979323846
liter           1|1000 m^3
litre           liter
l               liter
L               liter
hertz           1/s
Hz              hertz
newton          kg m / s^2
N               newton
pascal          N/m^2
Pa              pascal
joule           N m
J               joule
watt            J/s
W               watt
coulomb         A s
C               coulomb
volt            W/A
V               volt
ohm             V/A
gravity         9.80665 m/s^2
force           gravity
inch            2.54 cm
in              inch
foot            12 inch
feet            foot
ft              foot
yard            3 ft
yd              yard
mile            5280 ft
mi              mile
acre            4840 yd^2
gallon          231 in^3
gal             gallon
quart           1|4 gallon
pint            1|2 quart
pound           0.45359237 kg
lb              pound
lbf             lb force
ounce           1|16 lb
oz              ounce
mph             mile/hr
kph             km/hr
knot            1852 m/hr
calorie         4.184 J
cal             calorie
btu             1055.05585262 J
BTU             btu
Wh              W hr
atm             101325 Pa
psi             lbf/in^2
bar             1e5 Pa
horsepower      550 ft lbf / s
hp              horsepower
"""

CORE_FUNCTIONS = """\
tempC(x)        units=[1;K] domain=[-273.15,) range=[0,) \\
                x K + 273.15 K ; tempC / K - 273.15
tempF(x)        units=[1;K] domain=[-459.67,) range=[0,) \\
                (x + 459.67) K / 1.8 ; 1.8 tempF / K - 459.67
"""

CORE_LISTS = """\
!unitlist hms           hr;min;sec
!unitlist ftin          ft;inch
!unitlist lbozlist      lb;oz
"""

# Dimensions that families of invented units measure, as a core unit each.
DIMENSIONS = ["m", "kg", "s", "liter", "m^2", "J", "W", "Pa", "N", "m/s",
              "A", "mol", "cd", "radian", "bit", "Hz", "V", "ohm", "C",
              "ft", "lb", "gallon", "btu", "acre", "mile/hr"]

# Names the program refuses or warns about, and the core's own names.
RESERVED = {"sin", "cos", "tan", "csc", "secant", "cot", "ln", "log", "exp",
            "acos", "atan", "asin", "acsc", "asecant", "acot", "sqrt",
            "cuberoot", "per", "sinh", "cosh", "tanh", "asinh", "atanh",
            "acosh", "csch", "sech", "coth", "acsch", "acoth", "asech",
            "quit", "exit", "help", "info", "search", "set", "version",
            "meter"}

CONSONANTS = "bdfgklmnprstvz"
VOWELS = "aeiou"


class namer:
    """Invents pronounceable names, each used once across every table."""

    def __init__(self, rng, taken):
        self.rng = rng
        self.taken = set(taken)

    def word(self, syllables):
        return "".join(self.rng.choice(CONSONANTS) + self.rng.choice(VOWELS)
                       for _ in range(syllables))

    def fresh(self, low=2, high=4, ending=""):
        while True:
            name = self.word(self.rng.randint(low, high))
            # A final consonant makes the names less regular.
            if self.rng.random() < 0.5:
                name += self.rng.choice("lnrtxk")
            name += ending
            if name not in self.taken and name not in RESERVED:
                self.taken.add(name)
                return name


def corenames():
    names = set()
    for block in (PRIMITIVES, CORE):
        for line in block.splitlines():
            names.add(line.split()[0])
    for long, short, _ in PREFIXES:
        names.update((long, short))
    names.update(("tempC", "tempF", "hms", "ftin", "lbozlist"))
    return names


def ratio(rng):
    """A ratio as the data file writes them: whole, decimal or fraction."""
    kind = rng.random()
    if kind < 0.35:
        return str(rng.choice([2, 3, 4, 6, 8, 10, 12, 16, 20, 24, 40, 60, 100]))
    if kind < 0.7:
        return "%.6g" % rng.uniform(1.1, 50)
    if kind < 0.9:
        return "%d|%d" % (rng.randint(1, 9), rng.randint(10, 97))
    return "%.4ge%d" % (rng.uniform(1, 9.9), rng.randint(-4, 4))


def banner(out, number, title, text):
    out.append("#" * 78)
    out.append("#  %d. %s" % (number, title))
    out.append("#")
    out.append("#  " + text)
    out.append("#" * 78)
    out.append("")


def generate(total, seed):
    rng = random.Random(seed)
    names = namer(rng, corenames())
    out = []
    out.append("# Synthetic units database: %d units, seed %d." % (total, seed))
    out.append("# Written by bench/gendb.py for the benchmarks; the invented names")
    out.append("# mean nothing.")
    out.append("")
    banner(out, 1, "Primitive units", "Everything else reduces to these.")
    out.extend(PRIMITIVES.splitlines())
    out.append("")
    banner(out, 2, "Prefixes", "Decimal and binary prefixes, long and short.")
    for long, short, amount in PREFIXES:
        out.append("%-15s %s" % (long + "-", amount))
        out.append("%-15s %s" % (short + "-", long))
    # Invented prefixes, about as many again for every 3000 units.  A prefix
    # is kept only when no longer one captures it followed by "meter" (the
    # database check reads every prefix that way).
    allprefixes = [p for entry in PREFIXES for p in entry[:2]]
    prefixes = []
    while len(prefixes) < max(4, total // 100):
        name = names.fresh(2, 3)
        if name[-1] not in VOWELS:
            name += rng.choice(VOWELS)
        if any(len(p) > len(name) and (name + "meter").startswith(p) or
               len(name) > len(p) and (p + "meter").startswith(name) for p in allprefixes):
            continue
        names.taken.add(name)
        allprefixes.append(name)
        prefixes.append(name)
        out.append("%-15s %s   # invented" % (name + "-", ratio(rng)))
    out.append("")
    banner(out, 3, "Core units", "Real units that the benchmarks convert.")
    out.extend(CORE.splitlines())
    out.append("")
    out.extend(CORE_FUNCTIONS.splitlines())
    out.append("")
    out.extend(CORE_LISTS.splitlines())
    out.append("")

    count = len(PRIMITIVES.splitlines()) + len(CORE.splitlines())
    defined = []      # invented unit names, for second names and compounds
    families = []     # (dimension, [(member, its size in the dimension)])
    section = 4
    nfunctions = max(2, total // 150)
    ntables = max(2, total // 200)
    while count < total:
        # One section holds a few families, then a run of compounds, second
        # names and prefixed units.
        banner(out, section, "Invented measures %d" % section,
               "Families of units, each a ratio of the one before.")
        section += 1
        for _ in range(rng.randint(3, 8)):
            if count >= total:
                break
            dimension = rng.choice(DIMENSIONS)
            members = []
            previous, size = dimension, 1.0
            for _ in range(min(rng.randint(3, 12), total - count)):
                name = names.fresh()
                factor = ratio(rng)
                comment = rng.choice(["", "", "  # approx.", "  # exact",
                                      "  # after a local statute"])
                out.append("%-15s %s %s%s" % (name, factor, previous, comment))
                size *= value(factor)
                members.append((name, size))
                previous = name
                count += 1
            families.append((dimension, members))
            defined.extend(name for name, _ in members)
            out.append("")
        for _ in range(rng.randint(5, 25)):
            if count >= total or len(families) < 2:
                break
            shape = rng.random()
            name = names.fresh()
            if shape < 0.35:
                definition = rng.choice(defined)          # a second name
            elif shape < 0.7:
                a = rng.choice(rng.choice(families)[1])[0]
                b = rng.choice(rng.choice(families)[1])[0]
                definition = rng.choice(["%s / %s", "%s %s", "%s^2 / %s",
                                         "%s/%s^2"]) % (a, b)
            else:
                # A unit written with a prefix, long or invented, that the
                # lookup must split off again.
                while True:
                    if shape < 0.85:
                        prefix = rng.choice(PREFIXES[:24])[0]
                    else:
                        prefix = rng.choice(prefixes)
                    word = prefix + rng.choice(defined)
                    if longestprefix(word, allprefixes) == prefix:
                        break
                definition = "%s %s" % (ratio(rng), word)
            out.append("%-15s %s" % (name, definition))
            count += 1
        out.append("")

    banner(out, section, "Nonlinear units",
           "Offset scales, square laws, decibel-like scales and tables.")
    for i in range(nfunctions):
        name = names.fresh(2, 3)
        dimension = rng.choice(["K", "m", "W", "Pa", "J", "ft", "btu"])
        kind = i % 3
        if kind == 0:
            offset = "%.5g" % rng.uniform(10, 500)
            scale = "%.5g" % rng.uniform(0.2, 5)
            out.append("%s(x) units=[1;%s] domain=[-%s,) range=[0,) \\"
                       % (name, dimension, offset))
            out.append("        (x + %s) %s %s ; %s / (%s %s) - %s"
                       % (offset, scale, dimension, name, scale, dimension, offset))
        elif kind == 1:
            scale = "%.5g" % rng.uniform(0.2, 5)
            out.append("%s(x) units=[1;%s^2] domain=[0,) range=[0,) \\"
                       % (name, dimension))
            out.append("        %s x^2 %s^2 ; sqrt(%s / (%s %s^2))"
                       % (scale, dimension, name, scale, dimension))
        else:
            out.append("%s(x) units=[1;%s] 10^(x/10) %s ; 10 log(%s/%s)"
                       % (name, dimension, dimension, name, dimension))
    out.append("")
    for _ in range(ntables):
        name = names.fresh(2, 3)
        unit = rng.choice(defined)
        points = []
        x, y = 0, rng.uniform(0.1, 1)
        for _ in range(rng.randint(8, 30)):
            points.append("%g %.6g" % (x, y))
            x += rng.choice([1, 1, 2, 5])
            y += rng.uniform(0.01, 2)
        lines = [" ".join(points[k:k + 6]) for k in range(0, len(points), 6)]
        out.append("%s[%s] %s" % (name, unit, " \\\n        ".join(lines)))
    out.append("")

    banner(out, section + 1, "Unit lists", "Members of one family, largest first.")
    for _, members in families[: max(3, total // 200)]:
        listed = sorted(members[-3:], key=lambda member: -member[1])
        out.append("!unitlist %-12s %s" % (names.fresh(2, 3, "list"),
                                           ";".join(name for name, _ in listed)))
    out.append("")
    # A regional block changes the size of one family's first member, which
    # refers only to a core unit, so no chain loops in that locale.
    dimension, members = families[0]
    out.append("!locale en_GB")
    out.append("+%-14s %s %s" % (members[0][0], ratio(rng), dimension))
    out.append("!endlocale")
    return "\n".join(out) + "\n", count


def value(factor):
    """The number a ratio written by ratio() stands for."""
    if "|" in factor:
        top, bottom = factor.split("|")
        return float(top) / float(bottom)
    return float(factor)


def longestprefix(word, prefixes):
    """The prefix that the program splits off word: the longest that fits."""
    best = ""
    for prefix in prefixes:
        if len(prefix) > len(best) and word.startswith(prefix):
            best = prefix
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("units", type=int, help="number of units in the file")
    parser.add_argument("-o", "--output", help="file to write (default: standard output)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    args = parser.parse_args()
    core = len(PRIMITIVES.splitlines()) + len(CORE.splitlines())
    if args.units < core + 20:
        parser.error("at least %d units" % (core + 20))
    text, count = generate(args.units, args.seed)
    assert count == args.units
    if args.output:
        with open(args.output, "w") as stream:
            stream.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
