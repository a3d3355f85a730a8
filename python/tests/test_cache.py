"""The package through the program's image cache: a database read once is
mapped from the cache by later processes, which must see exactly what a
reading gives them.  Each reading is a process of its own, since a process
holds one database content."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import quorvex

DATA = """m !
ft 0.3048 m
!message hello from the file
!set QVXFILESET fromfile
!var QVXCHOICE yes
onlywithchoice 2 m
!endvar
lonely
"""

# Opens the database the arguments name and reports what it holds.
CHILD = r"""
import ctypes, json, sys
import quorvex
getenv = ctypes.CDLL(None).getenv  # os.environ does not see the library's setenv
getenv.restype = ctypes.c_char_p
if sys.argv[1] == "discover":
    db = quorvex.Database(discover=True)
elif sys.argv[1] == "uncached":
    db = quorvex.Database(files=[sys.argv[2]], cache=False)
else:
    if sys.argv[1] == "filesizelimit":
        import resource
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, resource.RLIM_INFINITY))
    db = quorvex.Database(files=[sys.argv[2]])
def answer(have):
    try:
        return db.convert(have, "m").factor
    except quorvex.QuorvexError as e:
        return type(e).__name__
print(json.dumps({"messages": db.messages, "counts": db.counts,
                  "ft": answer("ft"), "onlywithchoice": answer("onlywithchoice"),
                  "environment": (getenv(b"QVXFILESET") or b"").decode() or None}))
"""


class ImageCache(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        top = self.folder.name
        self.data = os.path.join(top, "small.units")
        with open(self.data, "w") as f:
            f.write(DATA)
        self.cache = os.path.join(top, "cache")
        os.mkdir(os.path.join(top, "home"))
        self.env = dict(os.environ, XDG_CACHE_HOME=self.cache, HOME=os.path.join(top, "home"),
                        UNITSFILE=self.data)
        for name in ("QVXCHOICE", "QVXFILESET", "MYUNITSFILE"):
            self.env.pop(name, None)

    def tearDown(self):
        self.folder.cleanup()

    def open(self, how, **extra):
        """What a new process finds in the database, and what it printed."""
        run = subprocess.run([sys.executable, "-c", CHILD, how, self.data],
                             env=dict(self.env, **extra), capture_output=True, text=True,
                             check=True)
        return json.loads(run.stdout), run.stderr

    def images(self):
        folder = os.path.join(self.cache, "quorvex")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def test_an_image_answers_as_the_reading_did(self):
        fresh, said = self.open("files")
        self.assertEqual("", said)
        self.assertEqual(1, len(self.images()))
        mapped, said = self.open("files")
        self.assertEqual("", said)  # nothing printed, from the image either
        self.assertEqual(fresh, mapped)
        self.assertEqual("hello from the file \n"
                         "quorvex: environment variable QVXCHOICE not set at line 5 of '%s'\n"
                         "quorvex: unit 'lonely' lacks a definition at line 8 of '%s'\n"
                         % (self.data, self.data), mapped["messages"])
        self.assertEqual(0.3048, mapped["ft"])
        self.assertEqual("UnknownUnit", mapped["onlywithchoice"])
        # The file's !set stays in the database's own environment.
        self.assertIsNone(mapped["environment"])

    def test_explicit_files_do_not_take_an_image_of_another_environment(self):
        # Discovery reads in the process's environment, which chooses the
        # block; the same file named explicitly is read in an empty one.
        found, _ = self.open("discover", QVXCHOICE="yes")
        self.assertEqual(2, found["onlywithchoice"])
        self.assertEqual("fromfile", found["environment"])
        for _ in range(2):
            named, _ = self.open("files", QVXCHOICE="yes")
            self.assertEqual("UnknownUnit", named["onlywithchoice"])
            self.assertIsNone(named["environment"])
        again, _ = self.open("discover", QVXCHOICE="yes")
        self.assertEqual(found, again)

    @unittest.skipUnless(shutil.which("readelf"), "needs readelf")
    def test_images_are_keyed_by_the_librarys_own_build(self):
        # Not the interpreter's: another build of the library must not take
        # this one's image.
        from quorvex import _config
        library = os.path.join(os.path.dirname(quorvex.__file__), _config.LIBRARY)
        notes = subprocess.run(["readelf", "-n", library], capture_output=True, text=True,
                               check=True).stdout
        buildid = re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)
        self.open("files")
        (image,) = self.images()
        with open(os.path.join(self.cache, "quorvex", image), "rb") as f:
            self.assertIn(("\nbuild %s\n" % buildid).encode(), f.read())

    def test_a_changed_file_is_read_again(self):
        first, _ = self.open("files")
        with open(self.data, "a") as f:
            f.write("yd 3 ft\n")
        changed, _ = self.open("files")
        self.assertEqual(first["counts"][0] + 1, changed["counts"][0])

    def test_only_a_cached_open_writes_and_never_past_a_file_size_limit(self):
        # A plain open touches no file; under a file-size limit (whose signal
        # would end the host) no image is begun, and the answers are whole.
        fresh, _ = self.open("uncached")
        self.assertEqual([], self.images())
        limited, _ = self.open("filesizelimit")
        self.assertEqual(fresh, limited)
        self.assertEqual([], self.images())  # no image, no temporary file


if __name__ == "__main__":
    unittest.main()
