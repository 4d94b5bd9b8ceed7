/*
 * Resolves the boundary blocks of the keyword file into complete gas states and derives mixtures
 * from them. chicon reads and checks one block, normalises its mole fractions and fills in psi,
 * the element data, density and whichever of temperature and enthalpy was not given. zhicom needs
 * two states resolved in that way, because it blends their psi, xel, zel, h and p before it burns
 * the mixture. Both go through gett when the enthalpy is known and the temperature is not.
 * Failures print a message and set ierr to 0, after which the output state may be only partly
 * filled.
 */
#include "ichilib.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "linalg/vecutil.hpp"
#include "linalg/views.hpp"
#include "prepdata/input_check.hpp"
#include "prepdata/keyword_block.hpp"
#include "prepdata/thermo.hpp"
#include "recio/recio.hpp"

namespace tavinp {

namespace {

// Short records are padded with blanks, so "Le" taken as four columns gives "Le  ". The size test
// is needed because substr throws when the start lies beyond the end of the string.
std::string columns(const std::string& rec, std::size_t first, std::size_t n) {
  std::string s = first < rec.size() ? rec.substr(first, n) : std::string();
  s.resize(n, ' ');
  return s;
}

// Names and values of the entries with a positive value, for the three-per-line listings.
recio::OutList positive(int first, int last, const std::string* nsymb, const std::vector<double>& v) {
  // The range is zero-based and excludes last: pricom passes 0 to ng for the gas and ng to ns for
  // the surface species.
  recio::OutList out;
  for (int k = first; k < last; ++k)
    if (v[k] > 0.0) out.add(nsymb[k]).add(v[k]);
  return out;
}

recio::OutList elements(int nel, const std::string* syme, const std::vector<double>& v) {
  recio::OutList out;
  for (int j = 0; j < nel; ++j) out.add(syme[j]).add(v[j]);
  return out;
}

// Element mole fractions xel and element specific mole numbers zel of the gas mole fractions
// st.x(1..ng).
void element_fractions(int ng, int nel, const double* emol, const int* nmat, int ld, BoundaryState& st) {
  // The view m counts species and elements from 1, while the arrays in st count from 0, hence the
  // k - 1 and j - 1 below.
  pub::Mat1<const int> m(nmat, ld);
  double etot = 0.0;
  for (int j = 1; j <= nel; ++j) {
    // Moles of atoms of element j in one mole of gas. For 2/3 H2 and 1/3 O2 this is 4/3 for H and
    // 2/3 for O, so etot is 2 and the fractions become 2/3 and 1/3.
    double e = 0.0;
    for (int k = 1; k <= ng; ++k) e += m(k, j) * st.x[k - 1];
    st.xel[j - 1] = e;
    etot += e;
  }
  // aw is the mean mass of a mole of atoms, so xel / aw is moles of the element per mass of gas.
  // With fractions 2/3 and 1/3 and molar masses 0.001 and 0.016, aw is 0.006 and zel is about 111
  // and 56.
  double aw = 0.0;
  for (int j = 0; j < nel; ++j) {
    st.xel[j] /= etot;
    aw += st.xel[j] * emol[j];
  }
  for (int j = 0; j < nel; ++j) st.zel[j] = st.xel[j] / aw;
}

}  // namespace

void chicon(std::string_view head, int ns, int nsurf, int nel, const std::string* nsymb,
            [[maybe_unused]] const std::string* syme, int nfil10, int msgfil, const double* hcpl, const double* hcph,
            const double* tr, const double* xmol, const double* emol, const int* nmat, int ld, BoundaryState& st,
            int& ierr) {
  const int ng = ns - nsurf;
  const std::string head4 = columns(std::string(head), 0, 4);
  // The block named: "Left" or "Right boundary".
  auto fail = [&] {
    recio::write(msgfil, "(1H ,5X,'ERROR - Wrong operation of CHICON in the block ',A,' boundary')",
                 head4 == "Left" ? "Left" : "Right");
    ierr = 0;
  };

  // The heading; every line passed is shown with the heading.
  std::string rec;
  // The search goes on from where the unit stands and does not rewind, so a heading that was
  // already passed is not found.
  bool found = false;
  while (recio::read_record(nfil10, rec) == recio::kOk) {
    recio::write(msgfil, "(4A4)", columns(rec, 0, 4), head4);
    if (pub::equsym(4, rec, head)) {
      found = true;
      break;
    }
  }
  // st is still untouched here, because the reset comes after this return.
  if (!found) {
    recio::write(msgfil, "(1H ,5X,'WARNING - No composition specified')");
    ierr = 0;
    return;
  }

  // The block may leave these entries out, so values of an earlier use must not survive. The
  // others (t, h, p, rho and the first nel of xel and zel) need no reset, since a successful run
  // sets them all.
  for (int k = 0; k < ns; ++k) st.x[k] = st.psi[k] = 0.0;
  st.phi = st.g = st.v = st.freq = st.fac = st.omeg = 0.0;
  st.has_v = false;
  bool given_p = false, given_t = false, given_h = false, given_rho = false;
  int entries = 0;

  // These are the targets that read_keyword_block fills from a line before boundary_line looks at
  // them.
  std::string n1, n2;
  double val = 0.0, unused = 0.0;
  const auto boundary_line = [&](const std::string& line) {
    // Padding to four characters makes the comparisons with the blank-filled keywords work and
    // gives name the eight characters of a species name.
    n1.resize(4, ' ');
    n2.resize(4, ' ');
    const std::string name = n1 + n2;
    // A state needs a positive pressure and temperature.
    const auto not_positive = [&](const char* what) {
      if (val > 0.0) return false;
      pub::badval(msgfil, nfil10, recio::record_number(nfil10), what, val, line);
      return true;
    };
    if (n1 == "RHO ") {
      st.rho = val;
      given_rho = true;
    } else if (n1 == "P   ") {
      if (not_positive("Pressure P not above 0:")) return false;
      // The block gives the pressure in bar and the state holds Pa: 1.0 becomes 100000.
      st.p = val * 1.0e5;
      given_p = true;
    } else if (n1 == "T   ") {
      if (not_positive("Temperature T not above 0:")) return false;
      st.t = val;
      given_t = true;
    } else if (n1 == "H(T0") {
      st.h = val;
      given_h = true;
    } else if (n1 == "PHI ") {
      st.phi = val;
    } else if (n1 == "G   ") {
      st.g = val;
    } else if (n1 == "v   ") {
      st.v = val;
      // Tells a v given as 0 from a v left out; missing_boundary_entry depends on the difference.
      st.has_v = true;
    } else if (n1 == "FREQ") {
      st.freq = val;
    } else if (n1 == "FAC ") {
      st.fac = val;
    } else if (n1 == "OMEG") {
      st.omeg = val;
    } else {
      // Whatever is not one of the keywords above must be a species, gas or surface, matched on
      // its full name.
      int k = 0;
      while (k < ns && nsymb[k] != name) ++k;
      if (k == ns) {
        recio::write(msgfil, "(1H1,5X,'ERROR - Wrong symbol in reaction conditions : ',2A4,'...')", n1, n2);
        return false;
      }
      // Only a positive earlier value counts as a duplicate. A species first given as 0 may be
      // given again, and both lines are counted in entries.
      if (st.x[k] > 0.0) {
        recio::write(msgfil, "(1H1,5X,'ERROR - Species ',2A4,' multiply defined')", n1, n2);
        return false;
      }
      if (val < 0.0) {
        recio::write(msgfil, "(1H1,5X,'ERROR - Negative initial value of species ',2A4)", n1, n2);
        return false;
      }
      st.x[k] = val;
      ++entries;
    }
    return true;
  };
  if (!pub::read_keyword_block(nfil10, msgfil, pub::KeywordLine::kBoundary, pub::BlockEnd::kEndPrefix,
                               recio::InList(n1, n2, val, unused), boundary_line)) {
    fail();
    return;
  }

  if (!given_p) {
    recio::write(msgfil, "(1H1,5X,'ERROR - Initial P or V not specified')");
    fail();
    return;
  }
  if (given_t && given_h) {
    recio::write(msgfil,
                 "(1H1,5X,'ERROR - Initial T and initial enthalpy ',/,'1',5X,"
                 "'        specified for adiabatic reactor        ')");
    fail();
    return;
  }
  if (!given_t && !given_h) {
    recio::write(msgfil,
                 "(1H1,5X,'ERROR - Neither initial T nor initial enthalpy ',/,'1',5X,"
                 "'        specified for adiabatic reactor        ')");
    fail();
    return;
  }
  // P is required above, so a block with RHO ends here; the density is computed from P, T and the
  // mean molar mass at the end.
  if (given_rho) {
    recio::write(msgfil,
                 "(1H1,5X,'ERROR - Initial density and pressure   ',/,'1',5X,"
                 "'        specified at the same time             ')");
    fail();
    return;
  }
  if (entries > ns) {
    recio::write(msgfil, "(1H1,5X,'ERROR - More than ',I2,' initial values defined')", ns);
    fail();
    return;
  }
  if (entries == 0) {
    recio::write(msgfil, "(1H ,5X,'ERROR - No initial composition specified')");
    fail();
    return;
  }

  // entries also counts lines with the value 0, so the sum needs its own test before it can be a
  // divisor. Written as !(sum > 0.0), the test catches a NaN too.
  double sum = 0.0;
  for (int k = 0; k < ng; ++k) sum += st.x[k];
  if (!(sum > 0.0)) {
    // The fractions could not be normalised.
    recio::write(msgfil, "(1H ,5X,'ERROR - All gas-phase mole fractions are 0')");
    fail();
    return;
  }
  for (int k = 0; k < ng; ++k) st.x[k] /= sum;
  // Surface species are normalised among themselves, apart from the gas. Without any coverage they
  // stay 0 and the division is skipped.
  double ssum = 0.0;
  for (int k = ng; k < ns; ++k) ssum += st.x[k];
  if (ssum > 0.0)
    for (int k = ng; k < ns; ++k) st.x[k] /= ssum;

  // wm is the mean molar mass in kg/mol. Half H2 (0.002) and half O2 (0.032) give 0.017, so each
  // psi is 0.5 / 0.017, about 29.4 mol/kg. The psi of surface species keep the 0 of the reset.
  double wm = 0.0;
  for (int k = 0; k < ng; ++k) wm += st.x[k] * xmol[k];
  for (int k = 0; k < ng; ++k) st.psi[k] = st.x[k] / wm;

  element_fractions(ng, nel, emol, nmat, ld, st);

  if (given_h) {
    // gett sets its flag to 1 on entry. A local one keeps it from wiping out a 0 that the caller's
    // ierr may already hold.
    int conv = 1;
    gett(ng, st.h, st.x.data(), hcpl, hcph, tr, xmol, st.t, msgfil, conv);
    if (conv == 0) {
      ierr = 0;  // gett has said why
      return;
    }
  } else {
    double h = 0.0;
    for (int k = 1; k <= ng; ++k) {
      double hk = 0.0;
      pub::calhi(k, st.t, hcpl, hcph, tr, hk, msgfil);
      h += st.x[k - 1] * hk;
    }
    // The sum is per mole of mixture; dividing by wm makes it J/kg, the basis that gett expects.
    st.h = h / wm;
  }
  // Ideal gas law, placed after both branches because it needs the final temperature. With 1.0e5
  // Pa, 0.028 kg/mol and 300 K it gives about 1.12 kg/m**3.
  st.rho = st.p * wm / (pub::rgas * st.t);
}

// The heat capacity is the slope of the enthalpy over temperature, so each step moves by the
// enthalpy still lacking divided by cp. t is written only on convergence and otherwise keeps its
// old value.
void gett(int ng, double h, const double* x, const double* hcpl, const double* hcph, const double* tr,
          const double* xmol, double& t, int msgfil, int& ierr) {
  ierr = 1;
  double wm = 0.0;
  for (int k = 0; k < ng; ++k) wm += x[k] * xmol[k];
  double tt = 1200.0;
  for (int it = 0; it < 61; ++it) {
    double hm = 0.0, cp = 0.0;
    for (int k = 1; k <= ng; ++k) {
      // calcpi gets a copy, so tt is the same for every species of this step.
      double hk = 0.0, cpk = 0.0, tk = tt;
      pub::calhi(k, tt, hcpl, hcph, tr, hk, msgfil);
      pub::calcpi(k, tk, hcpl, hcph, tr, cpk, msgfil);
      hm += x[k - 1] * hk;
      cp += x[k - 1] * cpk;
    }
    hm /= wm;
    cp /= wm;
    // If 120000 J/kg are lacking and cp is 1200 J/(kg K), the step is 100 K, from 1200 to 1300 K.
    const double dt = (h - hm) / cp;
    const double tn = tt + dt;
    // The tolerance is relative: near 1000 K the last step must be below 0.0001 K. A negative or
    // NaN tn never passes this test, so such a run ends with the message below.
    if (std::fabs(dt) < 1.0e-7 * tn) {
      t = tn;
      return;
    }
    tt = tn;
  }
  recio::write(msgfil, "('0','ERROR  : NO CONVERGENCE OF NEWTON ITERATION')");
  ierr = 0;
}

void pricom(int ns, int nsurf, int nel, const std::string* nsymb, const std::string* syme, int msgfil, double z,
            const BoundaryState& st) {
  const int ng = ns - nsurf;
  const char* three = "(1(' ',7X,3(A8,':',1PE10.3,2X)))";
  const char* four = "(1(1H ,7X,4(A2,':',1PE14.7,1X)))";
  recio::write(msgfil, "(/,' ',7X,'Values for mixture fraction =',F5.3)", z);
  recio::write(msgfil, "(/,' ',7X,'Gas Composition (mole fractions)')");
  recio::write_items(msgfil, three, positive(0, ng, nsymb, st.x));
  // Collected first, so that the heading is left out when no surface species has a positive value.
  recio::OutList surf = positive(ng, ns, nsymb, st.x);
  if (surf.size() > 0) {
    recio::write(msgfil, "(/,' ',7X,'Surface Composition (site density,[mol/m**2])')");
    recio::write_items(msgfil, three, surf);
  }
  recio::write(msgfil, "(/,' ',7X,'Element Composition (mole fractions)')");
  recio::write_items(msgfil, four, elements(nel, syme, st.xel));
  recio::write(msgfil, "(/,' ',7X,'Gas Composition (specific mole numbers)')");
  recio::write_items(msgfil, three, positive(0, ns, nsymb, st.psi));
  recio::write(msgfil, "(/,' ',7X,'Element Composition (specific mole numbers)')");
  recio::write_items(msgfil, four, elements(nel, syme, st.zel));
  recio::write(msgfil, "(/,' ',7X,'P : ',1PE14.7,' P(Pa)')", st.p);
  recio::write(msgfil, "(' ',7X,'T : ',1PE14.7,' K ')", st.t);
  recio::write(msgfil, "(' ',7X,'H : ',1PE14.7,' J/kg ')", st.h);
  recio::write(msgfil, "(' ',7X,'r : ',1PE14.7,' kg/m**3')", st.rho);
}

void zhicom(int ns, int nsurf, int nel, double xi, const BoundaryState& a, const BoundaryState& b, int nglob,
            const int* nu, int ldnu, const double* hcpl, const double* hcph, const double* tr, const double* xmol,
            const double* emol, const int* nmat, int ld, int msgfil, BoundaryState& unburnt, BoundaryState& burnt,
            int& ierr) {
  const int ng = ns - nsurf;
  pub::Mat1<const int> stoich(nu, ldnu);
  // At xi = 0.25, a value of 4 in a and 8 in b gives 8 + 0.25 * (4 - 8) = 7.
  const auto mix = [xi](double va, double vb) { return vb + xi * (va - vb); };

  // Temperature and density of a state whose mole fractions and enthalpy are set.
  const auto resolve = [&](BoundaryState& st) {
    int conv = 1;
    gett(ng, st.h, st.x.data(), hcpl, hcph, tr, xmol, st.t, msgfil, conv);
    if (conv == 0) return false;
    double wm = 0.0;
    for (int k = 0; k < ng; ++k) wm += st.x[k] * xmol[k];
    st.rho = st.p * wm / (pub::rgas * st.t);
    return true;
  };
  const auto empty = [&] {
    recio::write(msgfil, "(1H ,5X,'ERROR - All gas-phase mole fractions are 0')");
    ierr = 0;
  };

  // Clears what is not mixed, such as g, v and the surface part of x. unburnt must therefore not
  // be the same object as a or b.
  unburnt = BoundaryState{};
  for (int k = 0; k < ns; ++k) unburnt.psi[k] = mix(a.psi[k], b.psi[k]);
  for (int j = 0; j < nel; ++j) {
    unburnt.xel[j] = mix(a.xel[j], b.xel[j]);
    unburnt.zel[j] = mix(a.zel[j], b.zel[j]);
  }
  unburnt.h = mix(a.h, b.h);
  unburnt.p = mix(a.p, b.p);
  unburnt.phi = mix(a.phi, b.phi);
  double sum = 0.0;
  // Amounts per kilogram mix linearly and mole fractions do not, so x is recovered from the mixed
  // psi.
  for (int k = 0; k < ng; ++k) sum += unburnt.psi[k];
  if (!(sum > 0.0)) return empty();
  for (int k = 0; k < ng; ++k) unburnt.x[k] = unburnt.psi[k] / sum;
  if (!resolve(unburnt)) {
    ierr = 0;
    return;
  }

  // The copy hands on h and p, so the burnt temperature is found at the enthalpy and pressure of
  // the unburnt mixture. Without global reactions the two states stay equal.
  burnt = unburnt;
  if (nglob <= 0) return;
  // The extents and the sums in single precision. A reactant used up may come out one rounding
  // below zero; it is taken as zero.
  std::vector<float> ps(static_cast<std::size_t>(ng));
  for (int k = 0; k < ng; ++k) ps[k] = static_cast<float>(unburnt.psi[k]);
  // The reactions run one after another on the same ps, so each sees what the earlier ones left
  // and their order matters.
  for (int j = 1; j <= nglob; ++j) {
    float lambda = 1.0e30f;
    for (int k = 1; k <= ng; ++k) {
      const int n = stoich(k, j);
      const float p = ps[k - 1];
      // For 2 H2 + O2 = 2 H2O with psi of 10 for both reactants and no water, H2 allows 5 and O2
      // allows 10. lambda is 5, which leaves no H2, 5 of O2 and 10 of H2O.
      if (n < 0) lambda = std::min(lambda, -p / static_cast<float>(n));
      if (n > 0) lambda = std::min(lambda, (1.0f / static_cast<float>(xmol[k - 1]) - p) / static_cast<float>(n));
    }
    for (int k = 1; k <= ng; ++k) {
      const int n = stoich(k, j);
      if (n != 0) ps[k - 1] = std::max(ps[k - 1] + static_cast<float>(n) * lambda, 0.0f);
    }
  }
  float fsum = 0.0f;
  for (float p : ps) fsum += p;
  if (!(fsum > 0.0f)) return empty();
  for (int k = 0; k < ng; ++k) {
    burnt.psi[k] = ps[k];
    burnt.x[k] = ps[k] / fsum;
  }
  if (!resolve(burnt)) {
    ierr = 0;
    return;
  }
  // Replaces the element data copied from unburnt by values computed from the burnt composition.
  element_fractions(ng, nel, emol, nmat, ld, burnt);
}

pub::CounterflowRefusal missing_boundary_entry(const pub::OptionWords& o, const BoundaryState& right) {
  return pub::counterflow_missing_v(o, right.has_v);
}

}  // namespace tavinp
