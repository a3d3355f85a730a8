/* quorvex.h: the Quorvex library: unit conversion from C and C++.
 *
 * A database holds the definitions read from data files; a session holds
 * the settings (by the names of the interactive "set" command) and the
 * previous result "_".  A conversion returns a result record that the
 * caller frees; it carries a status, the numbers, and the exact lines the
 * program prints for the same input and settings.
 *
 * Every function accepts any input, null pointers included: a bad argument
 * gives QUORVEX_INVALID_ARGUMENT (or a null or zero return where the
 * function returns no status), never a crash or an exit.  Nothing is
 * printed; the library reads no environment variable and no locale unless
 * quorvex_database_discover or quorvex_database_open_cached is called.
 * Strings are UTF-8 and NUL-terminated; byte offsets count bytes.
 */
#ifndef QUORVEX_H
#define QUORVEX_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QUORVEX_EXPORT __attribute__((visibility("default")))
#else
#define QUORVEX_EXPORT
#endif

/* The version of this header; quorvex_version() gives the library's. */
#define QUORVEX_VERSION_MAJOR 2
#define QUORVEX_VERSION_MINOR 26

typedef enum quorvex_status {
  QUORVEX_OK = 0,
  QUORVEX_UNKNOWN_UNIT = 1,     /* unknown_name, suggestions */
  QUORVEX_PARSE_ERROR = 2,      /* error_offset */
  QUORVEX_NOT_CONFORMABLE = 3,  /* have_reduced, want_reduced */
  QUORVEX_DOMAIN_ERROR = 4,     /* outside a function's domain or range */
  QUORVEX_EVALUATION_ERROR = 5, /* any other error of an expression */
  QUORVEX_INVALID_ARGUMENT = 6, /* null pointer, bad setting, empty text */
  QUORVEX_FILE_ERROR = 7,       /* a data file could not be read */
  QUORVEX_NO_MEMORY = 8,
  QUORVEX_UNSUPPORTED = 9       /* not possible in this build (see message) */
} quorvex_status;

/* What a result describes. */
typedef enum quorvex_kind {
  QUORVEX_KIND_CONVERSION = 0,     /* have to a unit */
  QUORVEX_KIND_DEFINITION = 1,     /* the definition of have (want empty) */
  QUORVEX_KIND_UNIT_LIST = 2,      /* have to a unit list such as "ft;in" */
  QUORVEX_KIND_FUNCTION = 3,       /* have through a nonlinear unit */
  QUORVEX_KIND_FUNCTION_DEFINITION = 4, /* have names a function or table */
  QUORVEX_KIND_UNIT_LIST_DEFINITION = 5 /* have names a unit list */
} quorvex_kind;

typedef struct quorvex_database quorvex_database;
typedef struct quorvex_session quorvex_session;
typedef struct quorvex_converter quorvex_converter;

/* A result, owned by the library: free it with quorvex_result_free.  The
 * library allocates it, so later versions may add fields at the end.
 * Strings are never null (possibly empty) unless said otherwise. */
typedef struct quorvex_result {
  quorvex_status status;
  quorvex_kind kind;
  double factor;       /* have / want; for a definition the reduced factor;
                          for a function conversion the number shown */
  double reciprocal;   /* want / have */
  int is_reciprocal;   /* 1 when have converted to 1 / want */
  const char *lines;   /* the exact bytes the program prints, newlines
                          included: the answer, or the error display */
  size_t lines_length;
  const char *message; /* the error message, "" when status is QUORVEX_OK */
  const char *unknown_name;       /* the unknown name, or "" */
  const char *suggestions[3];     /* nearest known names, null after the last */
  size_t suggestion_count;
  long error_offset;   /* byte offset in the text that failed, or -1 */
  int error_in_want;   /* 1 when the want text failed, 0 the have text */
  const char *have_reduced; /* have in primitive units, for a definition
                               and when not conformable; else "" */
  const char *want_reduced; /* want in primitive units when not
                               conformable; else "" */
  const double *values;     /* QUORVEX_KIND_UNIT_LIST: each element's value,
                               signed, in the list's order */
  size_t value_count;
} quorvex_result;

/* "2.26": the library's version, a static string. */
QUORVEX_EXPORT const char *quorvex_version(void);

/* A status as text, such as "unknown unit"; a static string. */
QUORVEX_EXPORT const char *quorvex_status_text(quorvex_status status);

/* ---- Databases ------------------------------------------------------ */

/* Reads the data files, in order (count of them; a later file may redefine
 * what an earlier one defined).  *database receives a handle, or null on
 * failure; *messages (when not null) receives what the files said
 * (diagnostics and !message lines), to be freed with quorvex_string_free,
 * whatever the status.  The files' !var, !varnot and !set see an
 * environment of their own, empty at first, not the process's.  A database
 * is never changed after loading. */
QUORVEX_EXPORT quorvex_status quorvex_database_open(const char *const *files, size_t count,
                                                    quorvex_database **database,
                                                    char **messages);

/* As quorvex_database_open, through the program's image cache: a verified
 * image of the reading is kept in the user's cache folder
 * ($XDG_CACHE_HOME/quorvex or ~/.cache/quorvex, so this reads those two
 * variables) and mapped by a later open of the same unchanged files
 * instead of reading them again; the answers are those of a reading.  No
 * signal disposition changes: under a file-size limit no image is written. */
QUORVEX_EXPORT quorvex_status quorvex_database_open_cached(const char *const *files, size_t count,
                                                           quorvex_database **database,
                                                           char **messages);

/* As quorvex_database_open, with the files the program itself would read:
 * the main file named by UNITSFILE or else the installed one (share/units
 * beside the library's folder, then the configured data folder), the
 * exchange rates and the personal file (MYUNITSFILE or ~/unitdef.units).
 * It reads the environment and keeps images as quorvex_database_open_cached
 * does; the files' !var, !varnot and !set see and change the process's
 * environment, as in the program. */
QUORVEX_EXPORT quorvex_status quorvex_database_discover(quorvex_database **database,
                                                        char **messages);

/* Frees the handle; sessions and converters made from it must be freed
 * first.  Null is allowed. */
QUORVEX_EXPORT void quorvex_database_close(quorvex_database *database);

/* The counts of the program's banner "N units, N prefixes, N nonlinear
 * units" (any pointer may be null). */
QUORVEX_EXPORT quorvex_status quorvex_database_counts(const quorvex_database *database,
                                                      long *units, long *prefixes,
                                                      long *functions);

/* ---- Sessions ------------------------------------------------------- */

/* A session with the default settings, or null.  Definitions are shown
 * with the program's "Definition: " prefix unless verbose is 0. */
QUORVEX_EXPORT quorvex_session *quorvex_session_new(quorvex_database *database);
QUORVEX_EXPORT void quorvex_session_free(quorvex_session *session);

/* Changes one setting by the name and value the "set" command takes:
 * verbose (0, 1, 2), compact, oneline, strict, unitlists, round, showfactor,
 * exponential (yes/no, on/off, 1/0), digits (a number or "max"),
 * format (a printf conversion such as "%.12g"), minus and oldstar (yes/no,
 * how '-' and '*' read).  Name prefixes are not accepted.  On failure the
 * setting is unchanged; *message (when not null) receives why, freed with
 * quorvex_string_free. */
QUORVEX_EXPORT quorvex_status quorvex_session_set(quorvex_session *session, const char *name,
                                                  const char *value, char **message);

/* The value of one setting as text (a new string, or null). */
QUORVEX_EXPORT char *quorvex_session_get(const quorvex_session *session, const char *name);

/* Defines a runtime variable of the session, as the program's prompt does
 * for "_name = expression" (fixed 0: the expression is kept and evaluated
 * where the name is used) or "_name := expression" (fixed 1: its value
 * now).  The name begins with '_'; _2 to _9 are refused.  A later
 * definition of the name replaces it.  QUORVEX_OK, or an error status with
 * *message (when not null) receiving the program's message, freed with
 * quorvex_string_free. */
QUORVEX_EXPORT quorvex_status quorvex_session_define(quorvex_session *session, const char *name,
                                                     const char *expression, int fixed,
                                                     char **message);

/* ---- Conversions ---------------------------------------------------- */

/* Converts have to want, as the program does at its two prompts: want may
 * be a unit expression, a unit list ("ft;in"), the name of a nonlinear
 * unit or table, or "" (or null) for the definition of have; have may also
 * name a function, table or unit list, for its definition.  As at the
 * program's prompts, have becomes the session's "_" once it reached a
 * display (a conversion, a definition, or a conformability error).  The status is also
 * in the result; *result (freed with quorvex_result_free) is null only
 * when result is null or memory ran out. */
QUORVEX_EXPORT quorvex_status quorvex_convert(quorvex_session *session, const char *have,
                                              const char *want, quorvex_result **result);

/* The definition of have: quorvex_convert with an empty want. */
QUORVEX_EXPORT quorvex_status quorvex_definition(quorvex_session *session, const char *have,
                                                 quorvex_result **result);

QUORVEX_EXPORT void quorvex_result_free(quorvex_result *result);

/* ---- Listings ------------------------------------------------------- */

/* A list of names with their definitions, owned by the library. */
typedef struct quorvex_list {
  quorvex_status status;
  size_t count;
  const char *const *names;        /* sorted bytewise */
  const char *const *definitions;  /* as the listing shows them */
  const char *lines;               /* the listing as the program prints it */
  size_t lines_length;
  const char *message;             /* error message, or "" */
} quorvex_list;

/* The units, functions and unit lists conformable to expression. */
QUORVEX_EXPORT quorvex_status quorvex_conformable(quorvex_session *session, const char *expression,
                                                  quorvex_list **list);

/* The names that contain text, as the "search" command finds them. */
QUORVEX_EXPORT quorvex_status quorvex_search(quorvex_session *session, const char *text,
                                             quorvex_list **list);

QUORVEX_EXPORT void quorvex_list_free(quorvex_list *list);

/* The database check: *report receives what is wrong (empty when nothing),
 * freed with quorvex_string_free; verbose 1 also lists every name checked. */
QUORVEX_EXPORT quorvex_status quorvex_check(quorvex_session *session, int verbose, char **report);

QUORVEX_EXPORT void quorvex_string_free(char *text);

/* ---- Compiled converters ------------------------------------------- */

/* Parses have and want once: the converter then maps a number x to the
 * value of "x have" in want (through a nonlinear unit or table when have
 * or want names one).  *converter is null on failure; *result (when not
 * null) receives the error details as quorvex_convert gives them, freed
 * with quorvex_result_free. */
QUORVEX_EXPORT quorvex_status quorvex_converter_new(quorvex_session *session, const char *have,
                                                    const char *want,
                                                    quorvex_converter **converter,
                                                    quorvex_result **result);

/* The converted value of x in *out.  QUORVEX_DOMAIN_ERROR (with *out NaN)
 * when x lies outside a function's domain. */
QUORVEX_EXPORT quorvex_status quorvex_converter_apply(const quorvex_converter *converter,
                                                      double x, double *out);

/* Converts count numbers from in to out (in == out is allowed).  An
 * element that fails becomes NaN; the status is that of the first failure,
 * or QUORVEX_OK. */
QUORVEX_EXPORT quorvex_status quorvex_converter_apply_array(const quorvex_converter *converter,
                                                            const double *in, double *out,
                                                            size_t count);

/* The factor of the converter and whether it is linear (x maps to factor
 * times x).  A reciprocal converter (hertz to s) maps x to factor / x and
 * is not linear; a converter through a function has factor 1. */
QUORVEX_EXPORT double quorvex_converter_factor(const quorvex_converter *converter,
                                               int *is_linear);

QUORVEX_EXPORT void quorvex_converter_free(quorvex_converter *converter);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEX_H */
