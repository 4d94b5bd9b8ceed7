// Catalogue lookups, defaults and species names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "messagecapture.h"
#include "model/options.h"
#include "testdir.hpp"

namespace {

// Each test loads its own small catalogue and then queries the records made from it. Tests reach
// into the loaded groups directly, so their positions follow the order in the catalogue text, with
// the boundary groups that loading adds coming after them.
class CatalogueLookup : public testsupport::InTempDir {
 protected:
  void load(const std::string& body) {
    // The body goes ahead of the settings, whose duroption names TE, so each catalogue passed in
    // declares a condition of that name unless it does without the link.
    testsupport::spit("c.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n" + body +
                                   "<settings><duroption>TE</duroption></settings>\n</config>\n");
    MessageCapture quiet;
    ASSERT_TRUE(o.loadOptions("c.xml"));
  }
  Options o;
};

// REGRID stands in both groups, in different case, with blanks around the first and with different
// defaults (0 and 2), so a result shows which of the two was found. In group A the condition
// follows the option in the same list, which puts TE at index 1.
const char* twoGroups =
    "<group><name>A</name>\n"
    "<option><name> Regrid </name><default>0</default><value><value>0</value><text>none</text></value></option>\n"
    "<condition><name>TE</name><default>1.0E+04</default></condition>\n"
    "</group>\n"
    "<group><name>B</name>\n"
    "<option><name>REGRID</name><default>2</default></option>\n"
    "</group>\n"
    "<files>\n"
    "<file><id>MOL_DATA</id><name>MOLNEW</name><text>ZGVmYXVsdA==</text></file>\n"
    "<file><id>INP</id><name>INP</name></file>\n"
    "</files>\n";

TEST_F(CatalogueLookup, OptionByName) {
  load(twoGroups);
  // Comparing addresses rather than names tells the two REGRID records apart.
  const OOption* first = &o.groups.at(0).options.at(0);
  struct Case {
    const char* name;
    const OOption* expected;
  } cases[] = {
      {"REGRID", first},  // the earlier group wins
      {"  regrid ", first},
      {"te", &o.groups.at(0).options.at(1)},
      {"bcr_phi", &o.groups.at(3).options.at(3)},
      {"", nullptr},
      {"   ", nullptr},
      {"REGR", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(o.getOption(c.name), c.expected) << c.name;
}

TEST_F(CatalogueLookup, OptionByPosition) {
  load(twoGroups);
  // Loading leaves four groups here, A and B at 0 and 1 and the boundary ones at 2 and 3, so group
  // 4 is the first index past the end. Group A holds two options, so option 2 is past its end.
  struct Case {
    int group, option;
    const char* name;  // null: no option there
  } cases[] = {
      {0, 0, " Regrid "}, {0, 1, "TE"},   {1, 0, "REGRID"}, {2, 3, "BCL_PHI"},
      {-1, 0, nullptr},   {0, -1, nullptr}, {0, 2, nullptr}, {4, 0, nullptr},
  };
  for (const Case& c : cases) {
    const OOption* opt = o.getOption(c.group, c.option);
    if (c.name) {
      ASSERT_NE(opt, nullptr) << c.group << "," << c.option;
      // The stored name keeps the blanks of the catalogue; the lookup by name ignores them only
      // when comparing.
      EXPECT_EQ(opt->name, c.name);
      EXPECT_EQ(opt, &o.groups.at(c.group).options.at(c.option));
    } else {
      EXPECT_EQ(opt, nullptr) << c.group << "," << c.option;
    }
  }
}

// With implicitly shared containers, a write while a copy exists moves the elements to a new
// block. Pointers handed out earlier must still reach the original's records afterwards, or edits
// made through them would be lost.
TEST_F(CatalogueLookup, RecordsStayInPlaceWhenTheVectorsAreCopied) {
  load(twoGroups);
  OOption* te = o.getOption("TE");
  QString* text = o.pointerToFileText("MOL_DATA");
  ASSERT_NE(te, nullptr);
  ASSERT_NE(text, nullptr);
  {
    // A copy of the containers, then writes through the original's non-const access.
    auto groups = o.groups;
    auto files = o.files;
    o.groups[0].options[1].value = "5.0";
    o.files[0].text = "edited";
    groups[0].options[1].value = "copy";
  }
  EXPECT_EQ(te, o.getOption("TE"));
  // The original holds its own write, 5.0, and not the "copy" written last through the other
  // container.
  EXPECT_EQ(te->value, "5.0");
  EXPECT_EQ(text, o.pointerToFileText("mol_data"));
  EXPECT_EQ(*text, "edited");
  // The settings keep a pointer to the TE record as well, so it has to survive the same way.
  EXPECT_EQ(o.settings.durOption, te);
}

TEST_F(CatalogueLookup, FileTextAndDefaults) {
  load(twoGroups);
  QString* text = o.pointerToFileText("  mol_data ");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "default");
  // The lookup goes by id; MOLNEW is the name of the MOL_DATA record and finds nothing.
  EXPECT_EQ(o.pointerToFileText("MOLNEW"), nullptr);
  EXPECT_EQ(o.pointerToFileText(""), nullptr);

  *text = "edited";
  o.getOption("TE")->value = "2.0";
  o.setAllOff();
  EXPECT_EQ(o.getOption("TE")->value, "off");
  EXPECT_EQ(o.getOption("BCL_T")->value, "off");
  EXPECT_EQ(*text, "edited");  // files are left alone

  o.setAllDefault();
  EXPECT_EQ(*text, "default");
  EXPECT_EQ(o.getOption("TE")->value, "1.0E+04");
  EXPECT_EQ(o.getOption("REGRID")->value, "0");
  // A lookup by name stops at group A's REGRID, so the second one, with its default of 2, can be
  // reached only by position.
  EXPECT_EQ(o.getOption(1, 0)->value, "2");
  EXPECT_EQ(o.getOption("BCL_T")->value, "273.15");  // empty after loading, default now
  EXPECT_EQ(*o.pointerToFileText("INP"), "");

  // For this id getFile() gives back an empty record, while pointerToFileText() finds the text, so
  // one cannot stand in for the other.
  EXPECT_EQ(o.getFile("MOL_DATA").id, "");
  EXPECT_EQ(o.getFile("MOL_DATA").text, "");
}

TEST_F(CatalogueLookup, ValueText) {
  load(twoGroups);
  const OOption* regrid = o.getOption("REGRID");
  // The value is trimmed before it is matched, so " 0 " finds the listed 0 and gives its text; a
  // value that is not listed, such as 7 below, comes back as it is.
  EXPECT_EQ(regrid->valueText(" 0 "), "none");
  EXPECT_EQ(regrid->valueText("off"), "not set");
  EXPECT_EQ(regrid->valueText("7"), "7");
  // A field shows its value as it is.
  EXPECT_EQ(o.getOption("BCL_T")->valueText("300"), "300");
}

// The element list sets the spelling of the result: CL is listed in capitals, so both "NaCl" and
// "nacl" become "NaCL". Two-letter elements count as well as single ones: "naoh" reads as Na, O,
// H.
TEST_F(CatalogueLookup, SpeciesNames) {
  load("<group><name>A</name><condition><name>TE</name></condition></group>\n"
       "<elements>\n"
       "<element>H</element><element>C</element><element>O</element><element>N</element>"
       "<element>He</element><element>Ne</element><element>Ar</element><element>Kr</element>"
       "<element>Xe</element><element>F</element><element>Na</element><element>Mg</element>"
       "<element>Al</element><element>Si</element><element>P</element><element>S</element>"
       "<element>CL</element><element>K</element><element>Ca</element><element>Br</element>"
       "<element>I</element><element>YY</element>\n"
       "</elements>\n");
  struct Case {
    const char* name;
    bool good;
    const char* fixed;
  } cases[] = {
      {"CH4", true, "CH4"},
      {"c2h5oh", true, "C2H5OH"},
      {"C9H20", true, "C9H20"},
      {"NaCl", true, "NaCL"},
      {"nacl", true, "NaCL"},
      {"naoh", true, "NaOH"},
      {"c3h8", true, "C3H8"},
      {"H2 O", true, "H2O"},
      {"ar", true, "Ar"},
      {"he", true, "He"},
      {"CH3-", false, "CH3-"},
      {"XY", false, "XY"},
      // A state mark at the end, as in singlet methylene of GRI-Mech 3.0.
      {"CH2(S)", true, "CH2(S)"},
      {"ch2(s)", true, "CH2(S)"},
      {"nacl(l)", true, "NaCL(L)"},
      {"(S)", false, "(S)"},
      {"CH2(S)X", false, "CH2(S)X"},
      {"CH2(-)", false, "CH2(-)"},
      {"", true, ""},
      {"   ", true, ""},
  };
  // Both calls get the raw name, so a name in the wrong case already counts as good before it is
  // fixed. A name that is not good comes back unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(o.isSpeciesGood(c.name), c.good) << c.name;
    EXPECT_EQ(o.fixSpecies(c.name), c.fixed) << c.name;
  }
}

// The table has a row and a column for each option and condition in group order, including the
// eight boundary conditions that loading adds. The diagonal is 0, and with no correlations given
// the other cells are 1.
TEST_F(CatalogueLookup, CorrelationTable) {
  load("<group><name>A</name><option><name>X</name></option><condition><name>TE</name></condition></group>\n");
  ASSERT_TRUE(o.printCorrelation("corr.txt"));
  EXPECT_EQ(testsupport::slurp("corr.txt"),
            " ;X;TE;BCL_T;BCL_P;BCL_v;BCL_PHI;BCR_T;BCR_P;BCR_v;BCR_PHI\n"
            "X;0;1;1;1;1;1;1;1;1;1\n"
            "TE;1;0;1;1;1;1;1;1;1;1\n"
            "BCL_T;1;1;0;1;1;1;1;1;1;1\n"
            "BCL_P;1;1;1;0;1;1;1;1;1;1\n"
            "BCL_v;1;1;1;1;0;1;1;1;1;1\n"
            "BCL_PHI;1;1;1;1;1;0;1;1;1;1\n"
            "BCR_T;1;1;1;1;1;1;0;1;1;1\n"
            "BCR_P;1;1;1;1;1;1;1;0;1;1\n"
            "BCR_v;1;1;1;1;1;1;1;1;0;1\n"
            "BCR_PHI;1;1;1;1;1;1;1;1;1;0\n");
  // Capturing starts after the successful call, so the list compared below must hold exactly the
  // one message of the failed call.
  MessageCapture capture;
  EXPECT_FALSE(o.printCorrelation("no/such/folder/corr.txt"));
  EXPECT_EQ(capture.criticals(),
            QStringList{"Options::printCorrelation() Cannot open File \"no/such/folder/corr.txt\""});
}

TEST_F(CatalogueLookup, PrintedDump) {
  load("<group><name>A</name><text>Alpha</text>"
       "<option><name>X</name><text>ex</text><value><value>1</value><text>one</text></value></option>"
       "</group>\n"
       "<elements><element>H</element></elements>\n"
       "<files><file><id>F</id><name>FN</name><detail>desc</detail></file></files>\n");
  FILE* out = std::fopen("dump.txt", "w");
  ASSERT_NE(out, nullptr);
  o.printOptions(out);
  // The stream is buffered, so it must be closed before the file is read back.
  std::fclose(out);
  const std::string dump = testsupport::slurp("dump.txt");
  const std::string eq(80, '='), dash(80, '-');
  // The first 81 characters are the 80 signs of the rule and its line end.
  EXPECT_EQ(dump.substr(0, 81), eq + "\n");
  // The option gives no default, and the dump shows "off". The catalogue lists one value, yet a
  // Value #1 follows it, an entry that loading adds.
  EXPECT_NE(dump.find("Group #: 0 \nGroup Name: A \nGroup Text: Alpha \n"
                      "    Option #: 0 \n    Option Name: X \n    Option Text: ex \n"
                      "    Option Descr:  \n    Option DefVal: off \n"
                      "        Value #: 0 \n        Value Value: 1 \n        Value Text: one \n"
                      "        Value Descr:  \n        Value #: 1 \n"),
            std::string::npos)
      << dump;
  // The catalogue above has no BCL_T, so finding it shows that the dump includes the conditions
  // added by loading.
  EXPECT_NE(dump.find("    Condition Name: BCL_T \n"), std::string::npos);
  EXPECT_NE(dump.find(dash + "\nElement #0: H \n" + dash +
                      "\nFile #0: id = F, name = FN, descr. = desc \n" + eq + "\n"),
            std::string::npos)
      << dump;
}

}  // namespace
