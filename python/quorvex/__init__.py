"""Quorvex: exact unit conversion.

    >>> import quorvex
    >>> quorvex.convert("3 ft", "cm").factor
    91.44

A Database holds the definitions of data files (by default the file shipped
in this package); a Session holds settings (by the names of the program's
"set" command) and "_", the last value converted.  Database.convert and the
module's convert use one session per thread.  Errors raise UnknownUnit,
ParseError, NotConformable, DomainError or QuorvexError, their base.  The
library is called without the GIL held and takes no lock for a
conversion, so threads convert in parallel (see doc/api.md).
"""

import _thread
import ctypes
import os

from . import _config

__all__ = ["Database", "Session", "Converter", "Result", "QuorvexError", "UnknownUnit",
           "ParseError", "NotConformable", "DomainError", "convert", "definition",
           "conformable", "search", "library_version"]

_HERE = os.path.dirname(os.path.abspath(__file__))

OK, UNKNOWN_UNIT, PARSE_ERROR, NOT_CONFORMABLE, DOMAIN_ERROR = 0, 1, 2, 3, 4
_KINDS = ("conversion", "definition", "unit list", "function", "function definition",
          "unit list definition")


def _text(raw):
    return raw.decode("utf-8", "surrogateescape") if raw is not None else ""


def _bytes(text, what):
    if isinstance(text, bytes):
        return text
    if not isinstance(text, str):
        raise TypeError("%s must be a str, not %s" % (what, type(text).__name__))
    return text.encode("utf-8", "surrogateescape")


class _Result(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("kind", ctypes.c_int),
                ("factor", ctypes.c_double), ("reciprocal", ctypes.c_double),
                ("is_reciprocal", ctypes.c_int),
                ("lines", ctypes.c_void_p), ("lines_length", ctypes.c_size_t),
                ("message", ctypes.c_char_p), ("unknown_name", ctypes.c_char_p),
                ("suggestions", ctypes.c_char_p * 3), ("suggestion_count", ctypes.c_size_t),
                ("error_offset", ctypes.c_long), ("error_in_want", ctypes.c_int),
                ("have_reduced", ctypes.c_char_p), ("want_reduced", ctypes.c_char_p),
                ("values", ctypes.POINTER(ctypes.c_double)), ("value_count", ctypes.c_size_t)]


class _List(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("count", ctypes.c_size_t),
                ("names", ctypes.POINTER(ctypes.c_char_p)),
                ("definitions", ctypes.POINTER(ctypes.c_char_p)),
                ("lines", ctypes.c_void_p), ("lines_length", ctypes.c_size_t),
                ("message", ctypes.c_char_p)]


def _signatures():
    """The prototype of every library function: name -> (restype, argtypes)."""
    P = ctypes.POINTER
    vp, cp, st = ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int
    return {
        "quorvex_version": (cp, []),
        "quorvex_status_text": (cp, [st]),
        "quorvex_database_open": (st, [P(cp), ctypes.c_size_t, P(vp), P(vp)]),
        "quorvex_database_open_cached": (st, [P(cp), ctypes.c_size_t, P(vp), P(vp)]),
        "quorvex_database_discover": (st, [P(vp), P(vp)]),
        "quorvex_database_close": (None, [vp]),
        "quorvex_database_counts": (st, [vp, P(ctypes.c_long), P(ctypes.c_long), P(ctypes.c_long)]),
        "quorvex_session_new": (vp, [vp]),
        "quorvex_session_free": (None, [vp]),
        "quorvex_session_set": (st, [vp, cp, cp, P(vp)]),
        "quorvex_session_get": (vp, [vp, cp]),
        "quorvex_session_define": (st, [vp, cp, cp, ctypes.c_int, P(vp)]),
        "quorvex_convert": (st, [vp, cp, cp, P(P(_Result))]),
        "quorvex_result_free": (None, [P(_Result)]),
        "quorvex_conformable": (st, [vp, cp, P(P(_List))]),
        "quorvex_search": (st, [vp, cp, P(P(_List))]),
        "quorvex_list_free": (None, [P(_List)]),
        "quorvex_check": (st, [vp, ctypes.c_int, P(vp)]),
        "quorvex_string_free": (None, [vp]),
        "quorvex_converter_new": (st, [vp, cp, cp, P(vp), P(P(_Result))]),
        "quorvex_converter_apply": (st, [vp, ctypes.c_double, P(ctypes.c_double)]),
        "quorvex_converter_apply_array": (st, [vp, P(ctypes.c_double), P(ctypes.c_double),
                                               ctypes.c_size_t]),
        "quorvex_converter_factor": (ctypes.c_double, [vp, P(ctypes.c_int)]),
        "quorvex_converter_free": (None, [vp]),
    }


class _Library:
    """The shared library, loaded at import.  A function gets its prototype
    when it is first used, so that a start pays only for the few it calls."""

    def __init__(self, path):
        self._cdll = ctypes.CDLL(path)
        self._prototypes = None

    def __getattr__(self, name):
        if self._prototypes is None:
            self._prototypes = _signatures()
        if name not in self._prototypes:
            raise AttributeError(name)
        restype, argtypes = self._prototypes[name]
        fn = self._cdll[name]  # a function object of its own, set up before anyone sees it
        fn.restype = restype
        fn.argtypes = argtypes
        setattr(self, name, fn)
        return fn


_lib = _Library(os.path.join(_HERE, _config.LIBRARY))


def _take_string(pointer):
    """The text of a library string, which is then freed."""
    if not pointer:
        return ""
    try:
        return _text(ctypes.string_at(pointer))
    finally:
        _lib.quorvex_string_free(pointer)


def library_version():
    """The version of the library, such as "2.26"."""
    return _text(_lib.quorvex_version())


class QuorvexError(Exception):
    """A conversion failed.  status is the library's status code, message its
    text and lines what the program prints for it."""

    def __init__(self, message, status=None, lines=""):
        super().__init__(message)
        self.message = message
        self.status = status
        self.lines = lines


class UnknownUnit(QuorvexError):
    """A name no table holds: .name, and .suggestions, the nearest known ones."""

    def __init__(self, message, status=None, lines="", name="", suggestions=()):
        super().__init__(message, status, lines)
        self.name = name
        self.suggestions = list(suggestions)

    def __str__(self):
        return "%s '%s'" % (self.message, self.name) if self.name else self.message


class ParseError(QuorvexError):
    """An expression that does not parse: .offset, the byte offset where the
    parse stopped, and .in_want, which of the two texts it was."""

    def __init__(self, message, status=None, lines="", offset=-1, in_want=False):
        super().__init__(message, status, lines)
        self.offset = offset
        self.in_want = in_want


class NotConformable(QuorvexError):
    """The two units measure different things: .have_reduced and
    .want_reduced are both in primitive units."""

    def __init__(self, message, status=None, lines="", have_reduced="", want_reduced=""):
        super().__init__(message, status, lines)
        self.have_reduced = have_reduced
        self.want_reduced = want_reduced


class DomainError(QuorvexError, ValueError):
    """A value outside the domain of a nonlinear unit."""


class Result:
    """A successful conversion or definition."""

    __slots__ = ("factor", "reciprocal", "is_reciprocal", "lines", "kind", "values",
                 "have_reduced", "want_reduced")

    def __init__(self, r):
        self.factor = r.factor
        self.reciprocal = r.reciprocal
        self.is_reciprocal = bool(r.is_reciprocal)
        self.lines = _text(ctypes.string_at(r.lines, r.lines_length)) if r.lines else ""
        self.kind = _KINDS[r.kind] if 0 <= r.kind < len(_KINDS) else str(r.kind)
        self.values = [r.values[i] for i in range(r.value_count)]
        self.have_reduced = _text(r.have_reduced)
        self.want_reduced = _text(r.want_reduced)

    def __float__(self):
        return self.factor

    def __repr__(self):
        return "<quorvex.Result %s %r>" % (self.kind, self.lines)


def _error(r):
    """The exception of a failed result."""
    message = _text(r.message)
    lines = _text(ctypes.string_at(r.lines, r.lines_length)) if r.lines else ""
    status = r.status
    if status == UNKNOWN_UNIT:
        suggestions = [_text(r.suggestions[i]) for i in range(min(r.suggestion_count, 3))]
        return UnknownUnit(message, status, lines, _text(r.unknown_name), suggestions)
    if status == PARSE_ERROR:
        return ParseError(message, status, lines, r.error_offset, bool(r.error_in_want))
    if status == NOT_CONFORMABLE:
        return NotConformable(message, status, lines, _text(r.have_reduced),
                              _text(r.want_reduced))
    if status == DOMAIN_ERROR:
        return DomainError(message, status, lines)
    return QuorvexError(message or _text(_lib.quorvex_status_text(status)), status, lines)


def _call_result(fn, *args):
    """Calls a library function that fills a result; the Result, or raises."""
    out = ctypes.POINTER(_Result)()
    fn(*args, ctypes.byref(out))
    if not out:
        raise MemoryError("the library ran out of memory")
    try:
        r = out.contents
        if r.status != OK:
            raise _error(r)
        return Result(r)
    finally:
        _lib.quorvex_result_free(out)


class Database:
    """The definitions of data files: Database() reads the file shipped in
    this package, Database(files=[...]) the files given, in order, and
    Database(discover=True) those the program itself would read.  .messages
    holds what the files said.  With cache (the default) a verified image
    of the reading is kept in the user's cache folder and mapped by a later
    start instead of reading the files again; cache=False reads them and
    touches no file."""

    def __init__(self, files=None, discover=False, cache=True):
        handle = ctypes.c_void_p()
        said = ctypes.c_void_p()
        if discover:
            status = _lib.quorvex_database_discover(ctypes.byref(handle), ctypes.byref(said))
        else:
            if files is None:
                files = [os.path.join(_HERE, _config.DATAFILE)]
            if isinstance(files, (str, bytes, os.PathLike)):
                files = [files]
            names = [_bytes(os.fspath(f), "a file name") for f in files]
            array = (ctypes.c_char_p * max(len(names), 1))(*names)
            opener = _lib.quorvex_database_open_cached if cache else _lib.quorvex_database_open
            status = opener(array, len(names), ctypes.byref(handle), ctypes.byref(said))
        self.messages = _take_string(said.value)
        if status != OK:
            raise QuorvexError(self.messages.strip() or _text(_lib.quorvex_status_text(status)),
                               status)
        self._handle = handle
        self._local = _thread._local()

    def close(self):
        """Frees the database; its sessions and converters must be gone."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle and _lib is not None:  # at interpreter exit the module may be gone
            _lib.quorvex_database_close(handle)

    def __del__(self):
        self.close()

    @property
    def counts(self):
        """(units, prefixes, nonlinear units), as the program's banner says."""
        numbers = [ctypes.c_long() for _ in range(3)]
        _lib.quorvex_database_counts(self._handle, *[ctypes.byref(n) for n in numbers])
        return tuple(n.value for n in numbers)

    def session(self, **settings):
        """A new Session, with settings such as digits=12 or verbose=2."""
        return Session(self, **settings)

    def _session(self):
        """This thread's session of the database."""
        s = getattr(self._local, "session", None)
        if s is None:
            s = self._local.session = Session(self)
        return s

    def convert(self, have, want=""):
        return self._session().convert(have, want)

    def definition(self, have):
        return self._session().definition(have)

    def conformable(self, expression, definitions=False):
        return self._session().conformable(expression, definitions)

    def search(self, text, definitions=False):
        return self._session().search(text, definitions)

    def check(self, verbose=False):
        return self._session().check(verbose)

    def converter(self, have, want):
        return self._session().converter(have, want)


class Session:
    """Settings and "_" for conversions on one database.  Use one per thread."""

    def __init__(self, database, **settings):
        self.database = database  # kept alive as long as the session
        self._handle = _lib.quorvex_session_new(database._handle)
        if not self._handle:
            raise MemoryError("no session could be made")
        for name, value in settings.items():
            self.set(name, value)

    def __del__(self):
        handle, self._handle = getattr(self, "_handle", None), None
        if handle and _lib is not None:
            _lib.quorvex_session_free(handle)

    def set(self, name, value):
        """Changes a setting by the name of the "set" command: verbose, compact,
        oneline, strict, unitlists, round, showfactor, exponential, digits,
        format, minus, oldstar.  True and False stand for yes and no."""
        if value is True or value is False:
            value = "yes" if value else "no"
        why = ctypes.c_void_p()
        status = _lib.quorvex_session_set(self._handle, _bytes(name, "name"),
                                          _bytes(str(value), "value"), ctypes.byref(why))
        message = _take_string(why.value)
        if status != OK:
            raise ValueError(message)

    def define(self, name, expression, fixed=False):
        """Defines a runtime variable, as "_name = expression" at the program's
        prompt (the text is kept), or with fixed as "_name := expression"
        (its value now).  Raises QuorvexError with the program's message."""
        why = ctypes.c_void_p()
        status = _lib.quorvex_session_define(self._handle, _bytes(name, "name"),
                                             _bytes(expression, "expression"), int(bool(fixed)),
                                             ctypes.byref(why))
        message = _take_string(why.value)
        if status != OK:
            raise QuorvexError(message.strip(), status)

    def get(self, name):
        """The value of a setting as text, or None for an unknown name."""
        pointer = _lib.quorvex_session_get(self._handle, _bytes(name, "name"))
        return _take_string(pointer) if pointer else None

    def convert(self, have, want=""):
        """have in want, as at the program's prompts: want may be a unit, a unit
        list ("ft;in"), a nonlinear unit ("tempC") or "" for the definition."""
        return _call_result(_lib.quorvex_convert, self._handle, _bytes(have, "have"),
                            _bytes(want, "want"))

    def definition(self, have):
        return self.convert(have, "")

    def _listing(self, fn, text, definitions):
        out = ctypes.POINTER(_List)()
        fn(self._handle, _bytes(text, "text"), ctypes.byref(out))
        if not out:
            raise MemoryError("the library ran out of memory")
        try:
            l = out.contents
            if l.status != OK:
                raise QuorvexError(_text(l.message), l.status)
            names = [_text(l.names[i]) for i in range(l.count)]
            if not definitions:
                return names
            return [(names[i], _text(l.definitions[i])) for i in range(l.count)]
        finally:
            _lib.quorvex_list_free(out)

    def conformable(self, expression, definitions=False):
        """The names conformable to expression (with their definitions when asked)."""
        return self._listing(_lib.quorvex_conformable, expression, definitions)

    def search(self, text, definitions=False):
        """The names that contain text (with their definitions when asked)."""
        return self._listing(_lib.quorvex_search, text, definitions)

    def check(self, verbose=False):
        """The database check: what is wrong, or ""."""
        report = ctypes.c_void_p()
        status = _lib.quorvex_check(self._handle, 1 if verbose else 0, ctypes.byref(report))
        text = _take_string(report.value)
        if status != OK:
            raise QuorvexError(_text(_lib.quorvex_status_text(status)), status)
        return text

    def converter(self, have, want):
        """A Converter from have to want, parsed once."""
        return Converter(self, have, want)


class Converter:
    """Converts numbers from one unit to another without parsing again:
    converter(3) gives a float, converter([1, 2, 3]) a list."""

    def __init__(self, session, have, want):
        self.session = session
        handle = ctypes.c_void_p()
        out = ctypes.POINTER(_Result)()
        _lib.quorvex_converter_new(session._handle, _bytes(have, "have"), _bytes(want, "want"),
                                   ctypes.byref(handle), ctypes.byref(out))
        try:
            if not handle:
                if not out:
                    raise MemoryError("the library ran out of memory")
                raise _error(out.contents)
        finally:
            if out:
                _lib.quorvex_result_free(out)
        self._handle = handle
        linear = ctypes.c_int()
        self._factor = _lib.quorvex_converter_factor(handle, ctypes.byref(linear))
        self.is_linear = bool(linear.value)

    def __del__(self):
        handle, self._handle = getattr(self, "_handle", None), None
        if handle and _lib is not None:
            _lib.quorvex_converter_free(handle)

    @property
    def factor(self):
        """The factor of a linear converter."""
        if not self.is_linear:
            raise ValueError("the converter is not linear")
        return self._factor

    def __call__(self, x):
        if isinstance(x, (int, float)):
            out = ctypes.c_double()
            status = _lib.quorvex_converter_apply(self._handle, float(x), ctypes.byref(out))
            if status != OK:
                raise (DomainError if status == DOMAIN_ERROR else QuorvexError)(
                    "%r cannot be converted" % (x,), status)
            return out.value
        values = [float(v) for v in x]
        n = len(values)
        array = (ctypes.c_double * max(n, 1))(*values)
        _lib.quorvex_converter_apply_array(self._handle, array, array, n)
        return list(array[:n])


_default = None
_default_lock = _thread.allocate_lock()


def _database():
    global _default
    if _default is None:
        with _default_lock:
            if _default is None:
                _default = Database()
    return _default


def convert(have, want=""):
    """have in want through the shared default database."""
    return _database().convert(have, want)


def definition(have):
    return _database().definition(have)


def conformable(expression, definitions=False):
    return _database().conformable(expression, definitions)


def search(text, definitions=False):
    return _database().search(text, definitions)
