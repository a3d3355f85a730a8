"""The Python package: results, errors, sessions, converters, listings and
threads, through the shared library."""

import array
import os
import threading
import unittest

import quorvex


class Conversions(unittest.TestCase):
    def test_results_carry_numbers_and_the_programs_lines(self):
        r = quorvex.convert("3 ft", "cm")
        self.assertAlmostEqual(91.44, r.factor, places=12)
        self.assertAlmostEqual(1 / 91.44, r.reciprocal, places=15)
        self.assertFalse(r.is_reciprocal)
        self.assertEqual("\t* 91.44\n\t/ 0.010936133\n", r.lines)
        self.assertEqual("conversion", r.kind)
        self.assertTrue(quorvex.convert("2 Hz", "s").is_reciprocal)

    def test_definitions_lists_and_functions(self):
        db = quorvex.Database()
        self.assertEqual("        Definition: 5280 ft = 1609.344 m\n", db.definition("mile").lines)
        self.assertAlmostEqual(1609.344, db.definition("mile").factor)
        lst = db.convert("2 m", "ft;in")
        self.assertEqual("unit list", lst.kind)
        self.assertEqual(6, lst.values[0])
        self.assertAlmostEqual(6.7401575, lst.values[1], places=6)
        self.assertAlmostEqual(100, db.convert("tempF(212)", "tempC").factor, places=9)

    def test_errors_raise_with_their_details(self):
        with self.assertRaises(quorvex.UnknownUnit) as caught:
            quorvex.convert("3 fot", "cm")
        self.assertEqual("fot", caught.exception.name)
        self.assertIn("foot", caught.exception.suggestions)
        self.assertEqual("Unknown unit 'fot'\n", caught.exception.lines)
        with self.assertRaises(quorvex.ParseError) as caught:
            quorvex.convert("3 ft +", "cm")
        self.assertEqual(6, caught.exception.offset)
        with self.assertRaises(quorvex.NotConformable) as caught:
            quorvex.convert("ft", "s")
        self.assertEqual(("0.3048 m", "1 s"),
                         (caught.exception.have_reduced, caught.exception.want_reduced))
        with self.assertRaises(quorvex.DomainError):
            quorvex.convert("-1 K", "tempC")
        for error in (quorvex.UnknownUnit, quorvex.ParseError, quorvex.NotConformable,
                      quorvex.DomainError):
            self.assertTrue(issubclass(error, quorvex.QuorvexError))
        with self.assertRaises(TypeError):
            quorvex.convert(3, "cm")

    def test_text_no_person_types_gives_an_error_not_a_crash(self):
        for have in ["", "\x00", "\udcff", "(" * 3000, "1e9999 m", ";", "~"]:
            for want in ["", "cm", ";"]:
                try:
                    quorvex.convert(have, want)
                except quorvex.QuorvexError:
                    pass


class Sessions(unittest.TestCase):
    def test_settings_and_previous_result_belong_to_a_session(self):
        db = quorvex.Database()
        precise = db.session(digits=12, verbose=0)
        plain = db.session()
        self.assertEqual("3.33333333333\n", precise.convert("10 ft", "3 ft").lines.split("\n")[0] + "\n")
        self.assertEqual("\t* 3.3333333", plain.convert("10 ft", "3 ft").lines.split("\n")[0])
        self.assertEqual("12", precise.get("digits"))
        precise.convert("2 m", "ft")
        plain.convert("3 s", "min")
        self.assertAlmostEqual(2000, precise.convert("_", "mm").factor)
        self.assertAlmostEqual(3000, plain.convert("_", "ms").factor)
        with self.assertRaises(ValueError):
            precise.set("verbose", 7)
        with self.assertRaises(ValueError):
            precise.set("nosuch", True)

    def test_variables_belong_to_a_session(self):
        db = quorvex.Database()
        mine, other = db.session(), db.session()
        mine.define("_span", "3 ft")
        mine.define("_twice", "2 _span", fixed=True)
        self.assertAlmostEqual(91.44, mine.convert("_span", "cm").factor)
        self.assertAlmostEqual(182.88, mine.convert("_twice", "cm").factor)
        with self.assertRaises(quorvex.UnknownUnit):
            other.convert("_span", "cm")
        with self.assertRaises(quorvex.QuorvexError) as refused:
            mine.define("span", "3 ft")
        self.assertEqual("Invalid variable name: span", refused.exception.message)

    def test_listings_and_check(self):
        db = quorvex.Database()
        names = db.search("gallon")
        self.assertIn("usgallon", names)
        self.assertEqual(sorted(names), names)
        self.assertIn(("usgallon", "231 inch^3"), db.search("gallon", definitions=True))
        self.assertIn("liter", db.conformable("m^3"))
        self.assertEqual([], db.search("nosuchnameanywhere"))
        self.assertEqual("", db.check())
        units, prefixes, functions = db.counts
        self.assertGreater(units, 1000)

    def test_database_files_and_their_errors(self):
        shipped = os.path.join(os.path.dirname(quorvex.__file__), quorvex._config.DATAFILE)
        self.assertTrue(os.path.exists(shipped))
        self.assertEqual(quorvex.Database().counts, quorvex.Database(files=[shipped]).counts)
        with self.assertRaises(quorvex.QuorvexError):
            quorvex.Database(files=["/nonexistent/x.units"])


class Converters(unittest.TestCase):
    def test_numbers_and_sequences(self):
        db = quorvex.Database()
        ft = db.converter("ft", "cm")
        self.assertAlmostEqual(91.44, ft(3))
        self.assertAlmostEqual(30.48, ft.factor)
        self.assertEqual([30.48, 60.96], [round(v, 9) for v in ft([1, 2])])
        self.assertEqual(3, len(ft(array.array("d", [1, 2, 3]))))
        temp = db.converter("tempF", "tempC")
        self.assertFalse(temp.is_linear)
        self.assertAlmostEqual(100, temp(212))
        self.assertAlmostEqual(-40, temp([-40])[0])
        kelvin = db.converter("K", "tempC")
        with self.assertRaises(quorvex.DomainError):
            kelvin(-5)
        values = kelvin([300, -5])
        self.assertAlmostEqual(26.85, values[0])
        self.assertNotEqual(values[1], values[1])  # NaN for what cannot convert
        with self.assertRaises(quorvex.NotConformable):
            db.converter("ft", "s")


class Threads(unittest.TestCase):
    def test_threads_share_a_database(self):
        db = quorvex.Database()
        wrong = []

        def work(digits):
            s = db.session(digits=digits)
            for _ in range(200):
                r = s.convert("3 ft", "cm")
                if r.lines.split("\n")[0] != "\t* %.*g" % (digits, 91.44):
                    wrong.append(r.lines)
            for _ in range(200):
                if abs(db.convert("1 mile", "km").factor - 1.609344) > 1e-12:
                    wrong.append("mile")

        threads = [threading.Thread(target=work, args=(4 + i,)) for i in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual([], wrong)


if __name__ == "__main__":
    unittest.main()
