"""Builds the Python package quorvex: the library of src/ compiled into one
shared object inside the package (loaded with ctypes, so no Python headers
are needed), with the data file beside it.

    python3 -m pip install --no-build-isolation .
"""

import glob
import os
import re
import shutil

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

TOP = os.path.dirname(os.path.abspath(__file__))
VERSION = re.search(r"project\(quorvex VERSION ([0-9.]+)",
                    open(os.path.join(TOP, "CMakeLists.txt")).read()).group(1)
FOLDERS = ["common", "core", "env", "algebra", "expr", "database", "output", "search", "assist", "api"]
SOURCES = sorted(path for folder in FOLDERS
                 for path in glob.glob(os.path.join("src", folder, "*.cc"))
                 if not path.endswith("_test.cc"))


class build_library(build_ext):
    """Compiles the C++ library as a plain shared object: ctypes loads it,
    Python never imports it."""

    def build_extensions(self):
        compiler = self.compiler
        for flag in ("-Wstrict-prototypes",):
            if flag in compiler.compiler_so:
                compiler.compiler_so.remove(flag)
        super().build_extensions()

    def get_export_symbols(self, ext):
        return []  # the version script decides what is exported


class build_package(build_py):
    """Adds the data file and the file that says where the library is."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "quorvex")
        os.makedirs(target, exist_ok=True)
        shutil.copyfile(os.path.join(TOP, "data", "definitions.units"),
                        os.path.join(target, "definitions.units"))
        suffix = self.get_finalized_command("build_ext").get_ext_filename("_libquorvex")
        with open(os.path.join(target, "_config.py"), "w") as config:
            config.write("# Where the package finds its library and data file, relative to it.\n")
            config.write("LIBRARY = %r\n" % os.path.basename(suffix))
            config.write("DATAFILE = 'definitions.units'\n")


library = Extension(
    "quorvex._libquorvex",
    sources=SOURCES,
    include_dirs=["src", "include"],
    language="c++",
    define_macros=[("QUORVEX_LIBRARY_VERSION", '"%s"' % VERSION),
                   ("QUORVEX_INSTALLED_DATADIR", '"/usr/share/units"')],
    extra_compile_args=["-std=c++17", "-fvisibility=hidden", "-fvisibility-inlines-hidden"],
    # The build id keeps the image cache from handing one build's
    # database image to another.
    extra_link_args=["-static-libstdc++", "-static-libgcc", "-Wl,--build-id",
                     "-Wl,--version-script=" + os.path.join(TOP, "packaging", "library", "quorvex.map")],
)

setup(
    name="quorvex",
    version=VERSION,
    description="Exact unit conversion: the Quorvex library",
    package_dir={"": "python"},
    packages=["quorvex"],
    ext_modules=[library],
    cmdclass={"build_ext": build_library, "build_py": build_package},
    python_requires=">=3.7",
    zip_safe=False,
    # Beside a CMake build folder named build, not in it; six compilers at once.
    options={"build": {"build_base": "build-python"}, "build_ext": {"parallel": 6}},
)
