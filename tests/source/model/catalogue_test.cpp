// The shipped option catalogue.
#include <gtest/gtest.h>

#include "physchem/runfile.hpp"

#include <QCoreApplication>
#include <QFile>

#include <map>
#include <string>

#include "messagecapture.h"
#include "model/options.h"
#include "testdir.hpp"

namespace {

class ShippedCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    MessageCapture capture;
    loaded = o.loadOptions(":/optstruct.xml");
    messages = capture.warnings() + capture.criticals();
  }
  Options o;
  bool loaded = false;
  QStringList messages;
};

TEST_F(ShippedCatalogue, LoadsWithoutComplaint) {
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ShippedCatalogue, GroupsAndTheirEntries) {
  struct Group {
    const char* name;
    const char* text;
    const char* entries;
    OOption::ConfigType kind;
  } expected[] = {
      {"CHEM", "Chemical system", "TPRO REDUCED REVSIM", OOption::Option},
      {"GRID", "Grid and Flow",
       "REGRID GRIDKEEP ERREST T_UNI T_IN T_OUT W_IN W_OUT V_IN V_OUT G_IN G_OUT J_IN J_OUT ENERGY INNERB PROFIL "
       "PCON SOURCE EQUI CYCLIC INFINITE FIX IMPULS FUSO CONVEC REFI",
       OOption::Option},
      {"SENS", "Computation of Sensitivity Coefficients", "ANALYSE", OOption::Option},
      {"FLOW", "Computation of Chemical Flows", "STOM", OOption::Option},
      {"OTHER", "Other options", "STORE EXTRA SOLID OUTMAX DENSEOUT OUTPUT", OOption::Option},
      {"SCOND", "Surface Conditions",
       "TW SITE EPSW EPSA EPSB TRAD POW RHOZ RHOA RHOB CWIR CATD CATB CATL", OOption::Condition},
      {"OUTPARAMS", "Output parameters", "TE NT NMAX NG RI RO GE", OOption::Condition},
      {"SRCPARAMS", "Source Parameters", "SE ST SW", OOption::Condition},
      {"GPCPARAMS", "Grid point control", "WFT WFP WFU WFR RB ACCU", OOption::Condition},
      {"IPFPARAMS", "Initial profile", "AMPL RMAX SIGM", OOption::Condition},
      {"INTGRCTRL", "Integration control", "RTOL ATOL STEP RS RTOS ATOS", OOption::Condition},
      {"MISCPAR", "Miscellaneous parameters", "ART SOGR VPLU TSTO XSTO", OOption::Condition},
      {"BCOND_LEFT", "Left boundary conditions", "BCL_T BCL_P BCL_v BCL_PHI", OOption::BoundaryLeft},
      {"BCOND_RIGHT", "Right boundary conditions", "BCR_T BCR_P BCR_v BCR_PHI", OOption::BoundaryRight},
  };
  ASSERT_EQ(o.groups.size(), 14);
  int options = 0;
  int conditions = 0;
  for (int g = 0; g < 14; ++g) {
    const OGroup& group = o.groups.at(g);
    SCOPED_TRACE(expected[g].name);
    EXPECT_EQ(group.id, g);
    EXPECT_EQ(group.name, expected[g].name);
    EXPECT_EQ(group.text, expected[g].text);
    QStringList names;
    for (const OOption& opt : group.options) {
      names << opt.name;
      EXPECT_EQ(opt.configType, expected[g].kind) << opt.name.toStdString();
      if (opt.configType == OOption::Option) ++options;
      if (opt.configType == OOption::Condition) ++conditions;
    }
    EXPECT_EQ(names.join(' '), expected[g].entries);
  }
  EXPECT_EQ(options, 38);
  EXPECT_EQ(conditions, 44);
}

TEST_F(ShippedCatalogue, DefaultsMenusAndHelp) {
  // Defaults the catalogue gives; every other option starts "off", every other condition "0".
  const std::map<QString, QString> given = {
      {"REGRID", "0"},      {"T_IN", "1"},       {"W_IN", "1"},       {"PROFIL", "1"},
      {"PCON", "0"},        {"IMPULS", "-1"},    {"EXTRA", "2"},      {"TE", "1.00E+04"},
      {"NT", "20"},         {"NMAX", "1"},       {"NG", "60"},        {"RI", "0"},
      {"RO", "0.60"},       {"GE", "0"},         {"SE", "0.0"},       {"ST", "5.000E-05"},
      {"SW", "5.000E-03"},  {"WFT", "1.0"},      {"WFP", "1.0"},      {"WFU", "1.0"},
      {"WFR", "1.0"},       {"AMPL", "1700.0"},  {"RMAX", "0.4"},     {"SIGM", "0.03"},
      {"RTOL", "1.0E-04"},  {"ATOL", "1.0E-09"}, {"STEP", "1.0E-07"}, {"RS", "1.0E-07"},
      {"ART", "-3.0"},      {"SOGR", "-3.0"},    {"TW", "300.0"},
  };
  for (int g = 0; g < 12; ++g) {
    for (const OOption& opt : o.groups.at(g).options) {
      SCOPED_TRACE(opt.name.toStdString());
      const bool condition = opt.configType == OOption::Condition;
      const auto it = given.find(opt.name);
      const QString def = it != given.end() ? it->second : condition ? "0" : "off";
      EXPECT_EQ(opt.defaultValue, def);
      EXPECT_EQ(opt.value, def);
      EXPECT_EQ(opt.type, condition && opt.name != "GE" ? 2 : 1);
      EXPECT_EQ(opt.inputMask, condition ? "#00.00E#00" : "");
      ASSERT_GE(opt.values.size(), 2);
      EXPECT_EQ(opt.values.last().value, "off");
      EXPECT_EQ(opt.values.last().index, opt.values.size() - 1);
      // Every entry carries help text for the user.
      EXPECT_FALSE(opt.text.isEmpty());
      EXPECT_GT(opt.detail.size(), 4);
      EXPECT_TRUE(opt.detail.endsWith("<br>"));
    }
  }
}

// A number field takes a number in the notation of the keyword file within the catalogue's range
// (or the switch words); anything else is a problem the field shows and a run refuses. The
// conditions carry no range of their own: every value the programs take is taken (a negative end
// time among them), and what they refuse they say by their own rules (pub::conditions_fault).
TEST_F(ShippedCatalogue, FieldValuesAreChecked) {
  struct Case {
    const char* option;
    const char* value;
    const char* problem;  // empty: valid
  } cases[] = {
      {"TE", "4.0E-3", ""},
      {"TE", " 4.0D-3 ", ""},  // Fortran's exponent letter
      {"TE", "2.", ""},
      {"TE", ".5", ""},
      {"TE", "+1e2", ""},
      {"TE", "0", ""},        // the programs' rule says it (TE equal to the start time)
      {"NG", "2", ""},        // the fewest points the programs take
      {"TE", "1E+100", ""},   // the programs' rule says it (beyond 1.0E+04 s)
      {"TE", "-1.0E-3", ""},  // outputs at the integrator's stops
      {"NT", "-1.0E-4", ""},  // an output interval
      {"TE", "abc", "\"abc\" is no number"},
      {"TE", "1,5", "\"1,5\": use a point as the decimal separator"},
      {"TE", "1,5,0", "\"1,5,0\" is no number"},
      {"TE", "1.0E", "\"1.0E\" is no number"},
      {"TE", "inf", "\"inf\" is no number"},
      {"TE", "nan", "\"nan\" is no number"},
      {"TE", "1e999", "\"1e999\" is no number"},  // not finite
      {"TE", "", "No value"},
      {"TE", "   ", "No value"},
      {"TE", "on", ""},
      {"TE", "off", ""},
      {"RTOL", "1.5", ""},
      {"EPSW", "1.5", ""},
      {"TW", "0", "Must be greater than 0"},  // the preprocessor's rule of the wall temperature
      {"EPSA", "-5", ""},  // no range
      {"BCL_T", "298.0", ""},
      {"BCL_T", "-5", "Must be greater than 0"},
      {"BCR_T", "0", "Must be greater than 0"},
      {"BCL_P", "0.0", "Must be greater than 0"},
      {"BCR_P", "0.0", ""},  // the outer state not used
      {"BCR_P", "-1", "Below the minimum 0"},
      {"BCL_P", "2000", "Above the maximum 1000"},
      {"BCL_v", "-1.9", ""},
      {"BCL_PHI", "-3", ""},
  };
  for (const Case& c : cases) {
    const OOption* opt = o.getOption(c.option);
    ASSERT_NE(opt, nullptr) << c.option;
    EXPECT_EQ(opt->valueProblem(c.value), c.problem) << c.option << " " << c.value;
  }
  EXPECT_EQ(o.getOption("TE")->rangeText(), "");
  EXPECT_EQ(o.getOption("NG")->rangeText(), "");
  EXPECT_EQ(o.getOption("BCL_T")->rangeText(), "Allowed: above 0");
  EXPECT_EQ(o.getOption("EPSA")->rangeText(), "");
  // Every default of a field is a valid value.
  for (const OGroup& g : o.groups)
    for (const OOption& opt : g.options)
      EXPECT_EQ(opt.valueProblem(opt.defaultValue), "") << opt.name.toStdString();
}

// A menu of an option word of the programs' table of allowed values takes one of its choices (a
// number as the same number) or any value the table allows, and nothing else.
TEST_F(ShippedCatalogue, MenuValuesAreCheckedAgainstTheProgramsTable) {
  const struct {
    const char* option;
    const char* value;
    const char* problem;
  } cases[] = {
      {"PCON", "1", ""},
      {"PCON", "-1", "\"-1\" is none of its choices; the programs take 0 to 3"},
      {"REDUCED", "7", "\"7\" is none of its choices; the programs take 0 to 2"},
      {"IMPULS", "x", "\"x\" is none of its choices; the programs take -5 or more"},
      {"IMPULS", "-6", "\"-6\" is none of its choices; the programs take -5 or more"},
      {"IMPULS", "-1", ""},
      {"IMPULS", "7", ""},  // taken as 2 by the solver
      {"EXTRA", "9", "\"9\" is none of its choices; the programs take 0 to 2"},
      {"EXTRA", "5", "\"5\" is none of its choices; the programs take 0 to 2"},
      {"REFI", "1.5", "\"1.5\" is none of its choices; the programs take 0 to 1"},
      {"SOURCE", "99", "\"99\" is none of its choices; the programs take 0 to 6 or 9"},
      {"ANALYSE", "-1", "\"-1\" is none of its choices; the programs take 0 to 5"},
      {"ANALYSE", "5", ""},  // no choice of the menu, a value the solver takes
      {"T_OUT", "5", "\"5\" is none of its choices; the programs take 0 to 4"},
      {"GE", "0", ""},  // the default, the number of the choice "0.0E00"
      {"GE", "2.", ""},
      {"GE", "3", ""},      // no word of the table: the programs take values a menu does not list
      {"INNERB", "1", ""},  // as the droplet's scheme has it
      {"PCON", "off", ""},
  };
  for (const auto& c : cases) {
    const OOption* opt = o.getOption(c.option);
    ASSERT_NE(opt, nullptr) << c.option;
    EXPECT_EQ(opt->valueProblem(c.value), c.problem) << c.option << " " << c.value;
  }
  // Every option of the catalogue that names a word of the option vector is a menu, and each of
  // its choices, as written into the keyword file, is a value the table allows for that word.
  int words = 0;
  for (const OGroup& g : o.groups)
    for (const OOption& opt : g.options) {
      const int word = optionWord(opt);
      if (word == 0) continue;
      ++words;
      for (const OValue& choice : opt.values) {
        const std::optional<QString> written = optionVectorValue(opt.name, choice.value);
        const int value = !written ? 0 : written->isEmpty() ? 1 : written->toInt();
        EXPECT_TRUE(pub::option_allowed(word, value)) << opt.name.toStdString() << " " << choice.value.toStdString();
      }
    }
  EXPECT_EQ(words, 37) << "the options of the catalogue that set a word";
  EXPECT_EQ(optionWord(*o.getOption("TPRO")), 0) << "no keyword of the preprocessor";
  EXPECT_EQ(optionWord(*o.getOption("STOM")), pub::option::kMechAn);
  EXPECT_EQ(optionWord(*o.getOption("TE")), 0) << "a condition";
}

// Texts a user reads, spelt right; the options' names and values stay as the programs know them.
TEST_F(ShippedCatalogue, MendedTexts) {
  const struct {
    const char* option;
    const char* text;
  } cases[] = {
      {"PCON", "Pressure calculation"},
      {"IMPULS", "Flow configuration"},
      {"EXTRA", "Integration routine"},
      {"NT", "Number of outputs [1]; below 0: the time between outputs [s]"},
      {"INNERB", "Inner boundary"},
      {"AMPL", "Amplitude of the initial profile [K]"},
      {"REVSIM", "Reverse rate coefficients computed by"},
      {"RI", "Position of the inner boundary [m]"},
      {"WFT", "Grid weight of the temperature (energy) gradient [1]"},
      {"RTOS", "Relative error tolerance for sensitivity coefficients"},
      {"TSTO", "Temperature at which the run stops [K]"},
      {"BCL_P", "Pressure P [bar]"},
      {"BCL_T", "Temperature T [K]"},
      {"BCR_T", "Temperature T [K]"},
  };
  for (const auto& c : cases) {
    const OOption* opt = o.getOption(c.option);
    ASSERT_NE(opt, nullptr) << c.option;
    EXPECT_EQ(opt->text, c.text) << c.option;
  }
  for (const OGroup& g : o.groups)
    for (const OOption& opt : g.options)
      for (const char* typo : {"Preasure", "processe ", "Intergration", "Ampiltude", "\u00b0K", "programme", "[Bar]",
                               "integr.", "coeff."})
        EXPECT_FALSE(opt.text.contains(QString::fromUtf8(typo))) << opt.name.toStdString();
  // No label ends in a colon, and no menu entry is a bare program name or cut short.
  for (const OGroup& g : o.groups)
    for (const OOption& opt : g.options) {
      EXPECT_FALSE(opt.text.trimmed().endsWith(':')) << opt.name.toStdString();
      for (const OValue& v : opt.values)
        for (const char* terse : {"TAVRUN", "TAVINP", "EXINT", "BDFDAE", "comb"})
          EXPECT_NE(v.text, QString::fromLatin1(terse)) << opt.name.toStdString();
    }
}

TEST_F(ShippedCatalogue, TellingMenus) {
  struct Case {
    const char* name;
    QString values;  // value=text of every entry, "|"-separated
  } cases[] = {
      {"TPRO", "on=Enabled|off=not set"},
      {"TE", "on=Enabled|off=not set"},
      {"T_IN",
       "=zero gradients|1=constant temperature|2=linear temperature|4=detailed algebraic conditions|"
       "5=detailed differential conditions|off=not set"},
      {"GE", "0.0E00=Planar geometry (slab)|1.0E00=Cylindrical geometry|2.0E00=Spherical geometry|off=not set"},
      {"IMPULS",
       "2=shock waves (compressible)|1=shock waves (explicit)|0=no shock waves|-1=laminar flat flame|"
       "-2=counterflow flame|-3=counterflow flame (rot. plate)|-4=pipe flow|-5=particle or droplet combustion|off=not set"},
      {"INNERB", "0=symmetry plane|1=a boundary of its own (nozzle, wall, droplet surface)|off=not set"},
      {"SOURCE",
       "0=no excitation|1=exp(-R^8)|2=exp(-R^4)|3=exp(-R^2)|4=linear decay|5=exp(-R)|"
       "6=const energy density|9=slab|off=not set"},
      {"INFINITE", "-1=enabled|off=not set"},
      {"FUSO",
       "0=complete model, M<15|1=complete model, all M|2=no thermal diffusion|3=equal diffusivities|"
       "4=equal diffusivities (Lewis=1)|off=not set"},
  };
  for (const Case& c : cases) {
    const OOption* opt = o.getOption(c.name);
    ASSERT_NE(opt, nullptr) << c.name;
    QStringList entries;
    for (const OValue& v : opt->values) entries << v.value + "=" + v.text;
    EXPECT_EQ(entries.join('|'), c.values) << c.name;
  }
}

TEST_F(ShippedCatalogue, SettingsAndPrograms) {
  EXPECT_EQ(o.settings.compufile, "fort.3");
  EXPECT_EQ(o.settings.datafile, "fort.87");
  EXPECT_EQ(o.settings.fieldsize, 17);
  EXPECT_EQ(o.settings.timefield, "Time (s)");
  EXPECT_EQ(o.settings.coordfield, "r(m)");
  EXPECT_EQ(o.settings.maxROption, "RO");
  EXPECT_EQ(o.settings.durOptionName, "TE");
  ASSERT_NE(o.settings.durOption, nullptr);
  EXPECT_EQ(o.settings.durOption, &o.groups.at(6).options.at(0));
  EXPECT_EQ(o.settings.profilestart, ">DATA");
  EXPECT_EQ(o.settings.profileend, "<");

  const QString appDir = QCoreApplication::applicationDirPath();
  ASSERT_EQ(o.executors.size(), 2);
  EXPECT_EQ(o.executors[0].name, "TavInp");
  EXPECT_EQ(o.executors[0].path, appDir + "/tavinp.x");
  EXPECT_EQ(o.executors[0].success, "");
  EXPECT_EQ(o.executors[0].failure, "ABNORMAL END");
  EXPECT_EQ(o.executors[1].name, "TavRun");
  EXPECT_EQ(o.executors[1].path, appDir + "/tavrun.x");
  EXPECT_EQ(o.executors[1].success, "CONGRATULATIONS: NORMAL END");
  EXPECT_EQ(o.executors[1].failure, "ABNORMAL END");
}

TEST_F(ShippedCatalogue, ElementSymbols) {
  EXPECT_EQ(o.elements.join(' '), "Al Ar Br C CL Ca F H He I K Kr Mg N Na Ne O P S Si Xe YY");
  EXPECT_EQ(o.elementsBySize.join(' '), "CL Ca Al Ar He Br Na Ne Mg Kr YY Si Xe C F H I K N O P S");
}

TEST_F(ShippedCatalogue, FilesCarryTheDataBases) {
  ASSERT_EQ(o.files.size(), 4);
  const char* ids[] = {"CUSTOM_INP", "MECHANISM", "MOL_DATA", "THERM_DATA"};
  const char* names[] = {"INP", "MEC", "MOLNEW", "THERMO"};
  const char* details[] = {"Inp file", "Mec file", "Molnew file", "Thermo file"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(o.files.at(i).id, ids[i]);
    EXPECT_EQ(o.files.at(i).name, names[i]);
    EXPECT_EQ(o.files.at(i).detail, details[i]);
    EXPECT_EQ(o.files.at(i).text, o.files.at(i).defaultText);
  }
  EXPECT_TRUE(o.files.at(0).text.isEmpty());
  EXPECT_TRUE(o.files.at(1).text.isEmpty());
  // The data bases come back byte for byte through the catalogue's Base64.
  EXPECT_EQ(o.files.at(2).text.toStdString(), testsupport::slurp(TAVLEN_RES_DIR "/MOLNEW"));
  EXPECT_EQ(o.files.at(3).text.toStdString(), testsupport::slurp(TAVLEN_RES_DIR "/THERMO"));
  EXPECT_TRUE(o.files.at(2).text.contains(
      "\nCO       1    28.010    98.100     3.650     0.000     1.950     1.800"));
  EXPECT_TRUE(o.files.at(3).text.contains("\nH2O "));
}

TEST_F(ShippedCatalogue, ResourceIsUtf16WithByteOrderMark) {
  QFile file(":/optstruct.xml");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.read(4), QByteArray("\xFF\xFE<\0", 4));
}

}  // namespace
