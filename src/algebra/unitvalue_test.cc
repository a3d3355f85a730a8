// unitvalue_test.cc: the arithmetic of unit values, reduction, roots and
// powers.
#include "algebra/unitvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "algebra/reduce.h"
#include "algebra/tables.h"
#include "common/alloc.h"
#include "common/intern.h"
#include "expr/grammar.h"
#include "algebra/database.h"
#include "support/testsupport.h"

namespace {

// A value holding the given names; "" stands for NULLNAME.
struct heldvalue {
  unitvalue u;
  // The names are stored in the order given, neither sorted nor reduced, so a test controls the
  // exact slot of each one.
  heldvalue(double factor, std::initializer_list<const char *> num,
            std::initializer_list<const char *> den = {}) {
    resetunit(&u);
    u.factor = factor;
    fill(u.numerator, num);
    fill(u.denominator, den);
  }
  // A text that fails to parse is reported but does not stop the test, because EXPECT_EQ carries
  // on after a failure.
  explicit heldvalue(const char *text) {
    EXPECT_EQ(0, parseexpression(testcontext(), &u, text, nullptr, nullptr)) << text;
  }
  ~heldvalue() { releaseunit(&u); }
  static void fill(unitname *product, std::initializer_list<const char *> names) {
    int i = 0;
    // The empty string must become the sentinel itself, since NULLNAME is recognised by its
    // address and not by its text.
    for (const char *name : names)
      product[i++] = *name ? intern(testdatabase().names, name) : NULLNAME;
    product[i] = nullptr;
  }
};

// A product as text, NULLNAME shown as "_".
std::string show(const unitname *product) {
  std::string out;
  for (int i = 0; product[i]; i++) {
    if (i)
      out += ' ';
    out += product[i] == NULLNAME ? "_" : product[i];
  }
  return out;
}

// The same name n times.
void repeat(unitname *product, int n, const char *name) {
  for (int i = 0; i < n; i++)
    product[i] = intern(testdatabase().names, name);
  // n may be at most 99, because the terminator takes slot n of the 100.
  product[n] = nullptr;
}

class algebra : public testing::Test {
 protected:
  // Runs before each test, so none depends on tables changed by an earlier one. The unit names
  // that the tests reduce are defined in this data file.
  void SetUp() override { loadtestunits("algebra.units"); }
};

TEST_F(algebra, transfermovesnamesintoemptyslots) {
  heldvalue dest(1, {"a", "", "b"});
  heldvalue source(1, {"x", "", "y", "z"});
  // x fills the hole at index 1, then y and z extend dest past b. The hole in source is passed
  // over and not moved.
  EXPECT_EQ(0, transferproduct(dest.u.numerator, source.u.numerator));
  EXPECT_EQ("a x b y z", show(dest.u.numerator));
  EXPECT_EQ("_ _ _ _", show(source.u.numerator));
}

TEST_F(algebra, productholdsatmost99names) {
  // Multiplication, division and integer powers all stop at 99 names.
  heldvalue a(1, {});
  // With 98 names in place, one more lands at index 98, the last usable slot, and the terminator
  // takes index 99.
  repeat(a.u.numerator, 98, "m");
  heldvalue one(2, {"s"});
  EXPECT_EQ(0, multiplyunits(&a.u, &one.u));
  EXPECT_EQ(99, productlength(a.u.numerator));
  heldvalue another(1, {"s"});
  EXPECT_EQ(ERR_PRODUCTFULL, multiplyunits(&a.u, &another.u));
  // The refused name is still in its source, as it is only replaced by NULLNAME after it has been
  // stored.
  EXPECT_EQ("s", show(another.u.numerator));

  heldvalue b(1, {});
  repeat(b.u.numerator, 98, "m");
  heldvalue inverse(1, {}, {"s"});
  EXPECT_EQ(0, divideunits(&b.u, &inverse.u));
  heldvalue inverse2(1, {}, {"s"});
  EXPECT_EQ(ERR_PRODUCTFULL, divideunits(&b.u, &inverse2.u));

  heldvalue c(1, {});
  // 33 names cubed make exactly 99, the largest product that fits.
  repeat(c.u.numerator, 33, "m");
  EXPECT_EQ(0, expunit(&c.u, 3));
  EXPECT_EQ(99, productlength(c.u.numerator));
  heldvalue d(1, {});
  // Squaring 50 names needs 100. The first 49 copies are stored before the last is refused, so the
  // product is left with 99.
  repeat(d.u.numerator, 50, "m");
  EXPECT_EQ(ERR_PRODUCTFULL, expunit(&d.u, 2));
  EXPECT_EQ(99, productlength(d.u.numerator));

  // A rational power takes the root first, then the integer power.
  heldvalue e(1, {});
  repeat(e.u.numerator, 40, "m");
  // 2.5 is 5/2: the square root leaves 20 names, and their fifth power would need 100, one too
  // many.
  heldvalue exponent(2.5, {});
  EXPECT_EQ(ERR_PRODUCTFULL, raiseunit(testcontext(), &e.u, &exponent.u));
}

TEST_F(algebra, expunitofzeroisone) {
  heldvalue a(0, {"m"}, {"s"});
  EXPECT_EQ(0, expunit(&a.u, 0));
  EXPECT_EQ(1, a.u.factor);
  EXPECT_EQ("", show(a.u.numerator));
  EXPECT_EQ("", show(a.u.denominator));
  // The hole stays in the original part but is not copied, so the second round appends only m and
  // s.
  heldvalue b(3, {"m", "", "s"}, {"kg"});
  EXPECT_EQ(0, expunit(&b.u, 2));
  EXPECT_EQ(9, b.u.factor);
  EXPECT_EQ("m _ s m s", show(b.u.numerator));
  EXPECT_EQ("kg kg", show(b.u.denominator));
}

TEST_F(algebra, cancellingleavesnullnames) {
  heldvalue a("m m / m");
  EXPECT_EQ(0, normalizeunit(testcontext(), &a.u));
  EXPECT_EQ("_ m", show(a.u.numerator));
  EXPECT_EQ("_", show(a.u.denominator));
  // ft contributes 0.3048 m, and the names come out sorted. The cancelled kg leaves its hole in
  // front of m and s.
  heldvalue b("s ft kg / kg");
  EXPECT_EQ(0, normalizeunit(testcontext(), &b.u));
  EXPECT_EQ("_ m s", show(b.u.numerator));
  EXPECT_DOUBLE_EQ(0.3048, b.u.factor);
}

// The numerator is expanded before the denominator divides: factors that
// cancel must not overflow on the way, and a true overflow still shows.
TEST_F(algebra, cancellinglargefactorsdoesnotoverflow) {
  // Two of these factors multiplied together already exceed a double, as the next case shows.
  // Dividing infinity by infinity would give NaN and not 1.
  heldvalue ratio("huge huge / huge huge");
  EXPECT_EQ(0, normalizeunit(testcontext(), &ratio.u));
  EXPECT_EQ(1.0, ratio.u.factor);
  // Overflow during reduction is no error: the code is 0 and the factor is infinite. In the same
  // way, the underflow below gives a plain 0.
  heldvalue square("huge huge / m");
  EXPECT_EQ(0, normalizeunit(testcontext(), &square.u));
  EXPECT_TRUE(std::isinf(square.u.factor));
  heldvalue tiny("m / huge huge");
  EXPECT_EQ(0, normalizeunit(testcontext(), &tiny.u));
  EXPECT_EQ(0.0, tiny.u.factor);
}

TEST_F(algebra, reductionerrors) {
  // The unknown column is checked only where it is set, against the name left in the context. The
  // last row must succeed, which shows that the loop does not simply expect failure.
  static const struct {
    const char *text;
    int code;
    const char *unknown;
  } cases[] = {
      {"selfloop", ERR_CIRCULAR, nullptr},
      {"pingloop", ERR_CIRCULAR, nullptr},
      {"flipa", ERR_CIRCULAR, nullptr},
      {"3 deepbad", ERR_UNKNOWNNAME, "nosuchunit"},
      {"badsyntax", ERR_BADDEFINITION, nullptr},
      {"growing", ERR_BADDEFINITION, nullptr},
      {"hertz", 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    heldvalue v(c.text);
    EXPECT_EQ(c.code, normalizeunit(testcontext(), &v.u));
    if (c.unknown) {
      EXPECT_STREQ(c.unknown, testcontext().unknownname);
    }
  }
}

TEST_F(algebra, raisetopowers) {
  // Where the code is not 0, the factor and names are placeholders that are not read. As a worked
  // row, 32 m^5 to the power 0.4 is 2/5: the fifth root is 2 m, and its square is 4 m m. The
  // exponent 0.123456 is refused for m but accepted for radian, which has no dimension.
  static const struct {
    const char *base;
    double exponent;
    int code;
    double factor;
    const char *num;
    const char *den;
  } cases[] = {
      {"m^2", 0.5, 0, 1, "m", ""},
      {"m^3", 1.0 / 3, 0, 1, "m", ""},
      {"m", 0.5, ERR_BASENOEXACTROOT, 0, nullptr, nullptr},
      {"32 m^5", 0.4, 0, 4, "m m", ""},
      {"m", 0.123456, ERR_NEEDRATIONAL, 0, nullptr, nullptr},
      {"8", 1.0 / 3, 0, 2, "", ""},
      {"2", 0.5, 0, M_SQRT2, "", ""},
      {"4 m", -1, 0, 0.25, "", "m"},
      {"4 radian", 0.5, 0, 2, "", ""},
      {"radian", 0.123456, 0, 1, "", ""},
      {"-8", 0.5, ERR_MATHERROR, 0, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.base) + " ^ " + std::to_string(c.exponent));
    heldvalue base(c.base);
    heldvalue exponent(c.exponent, {});
    EXPECT_EQ(c.code, raiseunit(testcontext(), &base.u, &exponent.u));
    if (c.code)
      continue;
    // The factor is compared before normalizeunit runs, so it is the direct result of raiseunit.
    EXPECT_NEAR(c.factor, base.u.factor, 1e-15);
    EXPECT_EQ(0, normalizeunit(testcontext(), &base.u));
    std::string num;
    // Holes are left out, so the table states which names remain and not which slots they occupy.
    for (int i = 0; base.u.numerator[i]; i++)
      if (base.u.numerator[i] != NULLNAME)
        num += std::string(num.empty() ? "" : " ") + base.u.numerator[i];
    std::string den;
    for (int i = 0; base.u.denominator[i]; i++)
      if (base.u.denominator[i] != NULLNAME)
        den += std::string(den.empty() ? "" : " ") + base.u.denominator[i];
    EXPECT_EQ(c.num, num);
    EXPECT_EQ(c.den, den);
  }
}

TEST_F(algebra, exponentmustbedimensionless) {
  heldvalue base("m");
  heldvalue exponent("s");
  EXPECT_EQ(ERR_EXPONENTDIM, raiseunit(testcontext(), &base.u, &exponent.u));
}

TEST_F(algebra, rootsofnegativefactors) {
  // An odd root is refused as well: -8 has the real cube root -2, yet n = 3 gives the same error
  // as n = 2.
  for (int n : {2, 3}) {
    heldvalue v("-8 m^6");
    EXPECT_EQ(ERR_NOEXACTROOT, unitroot(testcontext(), &v.u, n)) << n;
  }
  // The root applies to each part: 27 becomes 3, six m become two, and three s become one.
  heldvalue cube("27 m^6 / s^3");
  EXPECT_EQ(0, unitroot(testcontext(), &cube.u, 3));
  EXPECT_DOUBLE_EQ(3, cube.u.factor);
  EXPECT_EQ("m m", show(cube.u.numerator));
  EXPECT_EQ("s", show(cube.u.denominator));
}

TEST_F(algebra, sumsneedthesameprimitiveunits) {
  // radian counts in a sum although it is dimensionless, so these two do not conform. Below, 2 cm
  // reduces to 0.02 m and can be added.
  heldvalue a("1 m");
  heldvalue b("1 radian m");
  EXPECT_EQ(ERR_SUMNONCONFORMABLE, sumunits(testcontext(), &a.u, &b.u));
  heldvalue c("1 m");
  heldvalue d("2 cm");
  EXPECT_EQ(0, sumunits(testcontext(), &c.u, &d.u));
  EXPECT_DOUBLE_EQ(1.02, c.u.factor);
}

TEST_F(algebra, plainnumbersanddimensionlessnames) {
  // A foot is 12 inches, so the factor of 5 from plainfive makes 60.
  heldvalue a("plainfive ft / inch");
  EXPECT_EQ(0, unittonumber(testcontext(), &a.u));
  EXPECT_DOUBLE_EQ(60, a.u.factor);
  // A dimensionless name still stops the value from being a plain number; it takes stripdimless to
  // remove it.
  heldvalue b("halfrad");
  EXPECT_EQ(ERR_NOTDIMLESS, unittonumber(testcontext(), &b.u));
  EXPECT_EQ(1, stripdimless(testdatabase(), &b.u));
  EXPECT_EQ("", show(b.u.numerator));
  // Stripping is all or nothing: because m remains, radian is kept too and the result is 0.
  heldvalue c("radian m");
  EXPECT_EQ(0, stripdimless(testdatabase(), &c.u));
  EXPECT_EQ("radian m", show(c.u.numerator));
}

TEST_F(algebra, invertingzerogivesinfinity) {
  // Floating-point division by zero gives infinity here. The products have different lengths, so
  // the swap must move the terminator of the longer one as well.
  heldvalue a(0, {"m"}, {"s", "kg"});
  invertvalue(&a.u);
  EXPECT_TRUE(std::isinf(a.u.factor));
  EXPECT_EQ("s kg", show(a.u.numerator));
  EXPECT_EQ("m", show(a.u.denominator));
}

TEST_F(algebra, productcomparisonskipsnames) {
  heldvalue a(1, {"", "m", "radian"});
  heldvalue b(1, {"m"});
  // The leading hole is ignored even by skipnone. After m matches m, radian is left over, and only
  // isdimlessname lets it pass.
  EXPECT_EQ(1, productsdiffer(testdatabase(), a.u.numerator, b.u.numerator, skipnone));
  EXPECT_EQ(0, productsdiffer(testdatabase(), a.u.numerator, b.u.numerator, isdimlessname));
  EXPECT_EQ(0, productsdiffer(testdatabase(), b.u.numerator, a.u.numerator, isdimlessname));
  heldvalue c(1, {"radian"});
  // The denominator of b is empty, so a product made up only of skipped names equals an empty one.
  EXPECT_EQ(0, productsdiffer(testdatabase(), c.u.numerator, b.u.denominator, isdimlessname));
  EXPECT_EQ(1, productsdiffer(testdatabase(), c.u.numerator, b.u.numerator, isdimlessname));
}

}  // namespace
