#!/usr/bin/env python3
"""docexamples.py: runs the examples of a Markdown page against the built
programs and fails when one of them no longer shows what the page says.

    docexamples.py BINDIR RATESDIR PAGE [--every-block | --readme]

An example is a code block, fenced or indented, in one of two forms:

- commands: each line starting with "$ " is a command line, whose first
  word is quorvex or quorvex-update-currency; the lines up to the next
  command are what it prints on standard output;
- a session at the prompts: the lines "You have: ..." and "You want: ..."
  are what a person types after each prompt, the other lines are what the
  program answers.  A session may follow a command line, which then gives
  the program's arguments; alone it runs quorvex without arguments.

Output is compared as a terminal shows it: tabs expanded to every eighth
column, spaces at line ends ignored.  A session is run with its typed lines
as standard input, and the program's prompts are followed by the typed text
as a terminal would echo it; the statistics line that opens a session is
left out of pages, since its counts change with the database.

With --every-block, a code block in neither form is an error (a page whose
every block is an example); otherwise such blocks are left alone.  With
--readme, the README's promises outside its examples are checked too.

Every run has an empty HOME, a PATH that starts with BINDIR, and
XDG_DATA_HOME=RATESDIR, whose exchange rates are those of a fixed day.
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ("quorvex", "quorvex-update-currency")
PROMPTS = ("You have: ", "You want: ")
BANNER = re.compile(r"\d+ units, \d+ prefixes(, \d+ nonlinear units)?\n\n")


def codeblocks(text):
    """Yields (line number, lines) for each fenced or indented code block."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            start = i + 1
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                i += 1
            yield start + 1, lines[start:i]
            i += 1
        elif line.startswith("    ") and line.strip() and (i == 0 or not lines[i - 1].strip()):
            start = i
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                i += 1
            block = [l[4:] for l in lines[start:i]]
            while block and not block[-1].strip():
                block.pop()
            yield start + 1, block
        else:
            i += 1


def runs(block):
    """Splits a block into (argv, expected lines) pairs, or returns None for a
    block that is no example."""
    if not block:
        return None
    result = []
    if block[0].startswith(PROMPTS[0]):
        result.append((["quorvex"], []))
    elif not block[0].startswith("$ "):
        return None
    for line in block:
        if line.startswith("$ "):
            argv = shlex.split(line[2:])
            if not argv or argv[0] not in PROGRAMS:
                return None
            result.append((argv, []))
        else:
            result[-1][1].append(line)
    return result


def echoed(output, typed):
    """The output with each prompt followed by the line typed after it, as
    at a terminal; a prompt left at the end of input is dropped."""
    out = []
    pos = 0
    typed = list(typed)
    pattern = re.compile("|".join(re.escape(p) for p in PROMPTS))
    for match in pattern.finditer(output):
        out.append(output[pos:match.end()])
        pos = match.end()
        if typed:
            out.append(typed.pop(0) + "\n")
        else:
            out.append("\n" if not output[pos:].startswith("\n") else "")
    out.append(output[pos:])
    text = "".join(out)
    for prompt in PROMPTS:
        if text.endswith(prompt + "\n"):
            text = text[: -len(prompt) - 1]
    return text


def typedtext(line):
    """What a person typed on a prompt line of a session, or None."""
    for prompt in PROMPTS:
        if line.startswith(prompt):
            return line[len(prompt):]
        if line.rstrip() == prompt.rstrip():
            return ""
    return None


def normal(lines):
    return [line.expandtabs(8).rstrip() for line in lines]


def check(bindir, ratesdir, argv, expected, home):
    typed = [t for t in map(typedtext, expected) if t is not None]
    session = bool(typed)
    env = {"HOME": home, "PATH": bindir + ":/usr/bin:/bin", "XDG_DATA_HOME": ratesdir}
    proc = subprocess.run([os.path.join(bindir, argv[0])] + argv[1:], cwd=home, env=env,
                          input="".join(t + "\n" for t in typed).encode(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    output = proc.stdout.decode("utf-8", "replace")
    if session:
        output = BANNER.sub("", output, count=1)
        output = echoed(output, typed)
    actual = output.split("\n")
    if actual and actual[-1] == "":
        actual.pop()
    problems = []
    if normal(actual) != normal(expected):
        problems.append("expected:\n  " + "\n  ".join(normal(expected)) +
                        "\nbut it showed:\n  " + "\n  ".join(normal(actual)))
    if proc.stderr:
        problems.append("standard error: " + proc.stderr.decode("utf-8", "replace"))
    return problems


def sessionanswers(text):
    """The answers of the page's sessions: (have, want) -> answer lines."""
    answers = {}
    for _, block in codeblocks(text):
        example = runs(block)
        for argv, lines in example or []:
            have = want = None
            for line in lines + [PROMPTS[0]]:
                t = typedtext(line)
                if t is None:
                    answers[(have, want)].append(line)
                elif line.startswith(PROMPTS[0]) or line.rstrip() == PROMPTS[0].rstrip():
                    have, want = t, None
                else:
                    want = t
                    answers[(have, want)] = []
    return answers


def readmechecks(bindir, ratesdir, page, text, home):
    """The README's promises beyond its code blocks: the build-and-run
    command answers as the session does, -h lists the options, -U names the
    data file beside the freshly built program, the personal units file is
    read, the updater's --show names the rates in use, and the manual page
    opens with man -l."""
    problems = []
    env = {"HOME": home, "PATH": bindir + ":/usr/bin:/bin", "XDG_DATA_HOME": ratesdir}

    def run(argv, extra=None):
        proc = subprocess.run([os.path.join(bindir, argv[0])] + argv[1:], cwd=home,
                              env=dict(env, **(extra or {})), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        return proc.returncode, proc.stdout.decode("utf-8", "replace")

    answers = sessionanswers(text)
    built = re.findall(r"\./build/(quorvex\s.*)$", text, re.M)
    if not built:
        problems.append("no ./build/quorvex command")
    for command in built:
        argv = shlex.split(command)
        status, out = run(argv)
        expected = answers.get(tuple(argv[1:3]))
        if expected is None:
            problems.append("no session converts %s to %s" % tuple(argv[1:3]))
        elif status != 0 or normal(out.rstrip("\n").split("\n")) != normal(expected):
            problems.append("./build/%s answered (status %d):\n%s" % (command, status, out))
    claims = [
        ("`quorvex -h` lists the options", ["quorvex", "-h"], None, "\nUsage: quorvex [options]"),
        ("finds its units database, `definitions.units`, beside itself", ["quorvex", "-U"], None,
         os.path.join(bindir, "definitions.units") + "\n"),
        ("A personal units file `$HOME/unitdef.units`", ["quorvex", "-1", "myfoot", "ft"], None,
         "\t* 1\n"),
        ("`quorvex-update-currency --show` tells which file and date are in use",
         ["quorvex-update-currency", "--show"], None,
         "Currency rates of 2024-05-10 in %s/quorvex/currency.units\n" % ratesdir),
    ]
    with open(os.path.join(home, "unitdef.units"), "w") as f:
        f.write("myfoot  12 inch\n")
    flat = " ".join(text.split())
    for claim, argv, extra, start in claims:
        if claim not in flat:
            problems.append("the page no longer says: " + claim)
            continue
        status, out = run(argv, extra)
        if status != 0 or not out.startswith(start):
            problems.append("%s: %s gave status %d and:\n%s" % (claim, shlex.join(argv), status, out))
    os.remove(os.path.join(home, "unitdef.units"))
    manual = re.search(r"`man -l (doc/\S+)`", text)
    if not manual:
        problems.append("no `man -l` of the manual")
    elif shutil.which("man"):
        path = os.path.join(os.path.dirname(page), manual.group(1))
        proc = subprocess.run(["man", "-l", path], env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80"},
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if proc.returncode != 0 or b"SYNOPSIS" not in proc.stdout:
            problems.append("man -l %s failed: %s" % (path, proc.stderr.decode()))
    return problems


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    everyblock = "--every-block" in sys.argv[1:]
    readme = "--readme" in sys.argv[1:]
    if len(args) != 3:
        sys.exit(__doc__)
    bindir, ratesdir, page = (os.path.abspath(a) for a in args)
    with open(page, encoding="utf-8") as f:
        text = f.read()
    failures = 0
    count = 0
    with tempfile.TemporaryDirectory() as home:
        for line, block in codeblocks(text):
            example = runs(block)
            if example is None:
                if everyblock:
                    print("%s:%d: a code block that is no example" % (page, line))
                    failures += 1
                continue
            for argv, expected in example:
                count += 1
                for problem in check(bindir, ratesdir, argv, expected, home):
                    print("%s:%d: %s\n%s\n" % (page, line, shlex.join(argv), problem))
                    failures += 1
        if readme:
            for problem in readmechecks(bindir, ratesdir, page, text, home):
                print("%s: %s\n" % (page, problem))
                failures += 1
            count += 1
    if count == 0:
        print("%s: no example found" % page)
        return 1
    print("%s: %d examples run, %d problems" % (os.path.basename(page), count, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
