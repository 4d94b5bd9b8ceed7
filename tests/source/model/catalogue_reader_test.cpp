// Option catalogue reader and its completion, on small catalogue files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <string>

#include "messagecapture.h"
#include "model/options.h"
#include "testdir.hpp"

namespace {

// The body is placed inside the root element, starting on line 3 of the file.
QString writeCatalogue(const std::string& body) {
  testsupport::spit("c.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n" + body +
                                 "</config>\n");
  // A relative name, resolved against the current directory. Each call uses the same name, so a
  // catalogue has to be loaded before the next one is written.
  return "c.xml";
}

// Picks the first option of the first group. Loading appends two boundary-condition groups behind
// those read from the file, so position 0 still belongs to the fixture.
const OOption& only(const Options& o) { return o.groups.at(0).options.at(0); }

// Flattens the menu to "value=text" strings, so that one comparison covers content, count and
// order. An entry with an empty value shows up as "=zero gradients".
QStringList valueTexts(const OOption& option) {
  QStringList out;
  for (const OValue& v : option.values) out << v.value + "=" + v.text;
  return out;
}

struct ReaderCase {
  const char* what;
  std::string body;
  // True in every row of Records, since loads that fail are covered by
  // FailuresLeaveTheCatalogueUnprocessed.
  bool loads;
  // The complete list in the order of emission, less the warning about a missing duration option,
  // which the loop filters out.
  QStringList warnings;
  // Called even when the load result was wrong, because that expectation is not fatal. An ASSERT
  // inside it leaves only the lambda, and the loop goes on with the next row.
  std::function<void(const Options&)> check;
};

class CatalogueReader : public testsupport::InTempDir {};

// Each row loads one small catalogue and compares the result, the warnings and the stored records.
// Rows and columns in the warnings point just behind the start tag concerned: "<option>" at the
// start of the body's second line gives row 4, col 8.
TEST_F(CatalogueReader, Records) {
  const ReaderCase cases[] = {
      {"defaults of options and conditions",
       "<group><name>G</name>\n"
       "<option><name>OPT</name></option>\n"
       "<condition><name>CON</name></condition>\n"
       "</group>\n",
       true, {}, [](const Options& o) {
         const OOption& opt = o.groups.at(0).options.at(0);
         EXPECT_EQ(opt.type, 1);
         EXPECT_EQ(opt.configType, OOption::Option);
         EXPECT_EQ(opt.defaultValue, "off");
         // Without a default tag the current value starts out equal to the built-in default, "off"
         // here and "0" for a condition.
         EXPECT_EQ(opt.value, "off");
         EXPECT_EQ(opt.inputMask, "");
         const OOption& con = o.groups.at(0).options.at(1);
         EXPECT_EQ(con.type, 2);
         EXPECT_EQ(con.configType, OOption::Condition);
         // Options and conditions of a group share one count from 0, so the condition behind the
         // first option gets 1.
         EXPECT_EQ(con.index, 1);
         EXPECT_EQ(con.defaultValue, "0");
         EXPECT_EQ(con.value, "0");
         EXPECT_EQ(con.inputMask, "#00.00E#00");
       }},
      {"menu entries, a blank value, details",
       "<group><name>G</name>\n"
       "<option><name> T_IN </name><text>Temp</text><detail>Long text</detail><default>1</default>\n"
       "<value><value> </value><text>zero gradients</text><detail> as is </detail></value>\n"
       "<value><value>1</value><text>constant</text><detail></detail></value>\n"
       "</option>\n"
       "</group>\n",
       true, {}, [](const Options& o) {
         const OOption& opt = only(o);
         EXPECT_EQ(opt.name, " T_IN ");  // stored untrimmed
         // A break is appended to the detail of an option, but only if there is text: the empty
         // detail in the next case stays empty.
         EXPECT_EQ(opt.detail, "Long text<br>");
         EXPECT_EQ(opt.value, "1");
         ASSERT_EQ(opt.values.size(), 3);
         // The value of an entry is trimmed, so a single blank becomes the empty string. The
         // switch entry "off" is added behind the entries of the file and takes the next index, 2.
         EXPECT_EQ(valueTexts(opt), (QStringList{"=zero gradients", "1=constant", "off=not set"}));
         EXPECT_EQ(opt.values[0].detail, " as is ");  // entry details are taken unchanged
         EXPECT_EQ(opt.values[1].detail, "");
         EXPECT_EQ(opt.values[2].index, 2);
       }},
      {"empty detail, editor kinds, masks in any case, limits of a field",
       "<group><name>G</name>\n"
       "<option><name>A</name><detail></detail><type> Menu </type></option>\n"
       "<option><name>B</name><type>field</type><InputMask>000</InputMask><minimum>0</minimum><maximum>9</maximum></option>\n"
       "<condition><name>C</name><type>slider</type></condition>\n"
       "<condition><name>D</name><TYPE>1</TYPE></condition>\n"
       "</group>\n",
       true, {}, [](const Options& o) {
         const auto& opts = o.groups.at(0).options;
         EXPECT_EQ(opts.at(0).detail, "");
         // " Menu " is trimmed and matched without regard to case. Kind 1 is the menu and 2 the
         // field, and an option that names no kind gets 1, a condition 2.
         EXPECT_EQ(opts.at(0).type, 1);
         EXPECT_EQ(opts.at(1).type, 2);
         EXPECT_EQ(opts.at(1).inputMask, "000");
         EXPECT_EQ(opts.at(1).minimum, "0");
         EXPECT_EQ(opts.at(1).maximum, "9");
         EXPECT_EQ(opts.at(0).minimum, "");
         // An unrecognised kind on a condition ends up as 2, the same as a condition that names
         // none, and the reader gives no warning.
         EXPECT_EQ(opts.at(2).type, 2);
         // The kind may also be given as its number, and the tag name is accepted in capitals.
         EXPECT_EQ(opts.at(3).type, 1);
       }},
      {"nameless option and group use up their numbers",
       "<group><name>G</name>\n"
       "<option><name>   </name><text>t</text></option>\n"
       "<condition><text>t</text></condition>\n"
       "<option><name>THIRD</name></option>\n"
       "</group>\n"
       "<group><text>no name</text></group>\n"
       "<group></group>\n"
       "<group><name>H</name><option><name>X</name></option></group>\n",
       true,
       {"Options::readGroup(). No Name specified for OPTION (row 4 , col 8 ). Skipped...",
        "Options::readGroup(). No Name specified for CONDITION (row 5 , col 11 ). Skipped...",
        "Options::readNode(). No Name specified for GROUP (row 8 , col 7 ). Skipped..."},
       [](const Options& o) {
         // Two groups survive from the file, G and H, and the two boundary-condition groups follow
         // them.
         ASSERT_EQ(o.groups.size(), 4);
         EXPECT_EQ(o.groups.at(0).options.size(), 1);
         EXPECT_EQ(only(o).name, "THIRD");
         // The nameless option took number 0 and the nameless condition 1, so the first one stored
         // carries 2. Its index is therefore not its position in the list, which is 0.
         EXPECT_EQ(only(o).index, 2);
         EXPECT_EQ(o.groups.at(1).name, "H");
         EXPECT_EQ(o.groups.at(1).id, 2);  // the empty group element is not counted
         // The appended groups continue from the largest stored id: H has 2, so they get 3 and 4.
         EXPECT_EQ(o.groups.at(2).id, 3);
         EXPECT_EQ(o.groups.at(3).id, 4);
       }},
      {"unknown tags at every level",
       "<group><name>G</name>\n"
       "<option><name>A</name>\n"
       "<Colour>red</Colour>\n"
       "<value><value>1</value><hint>h</hint></value>\n"
       "</option>\n"
       "<extra>x</extra>\n"
       "</group>\n"
       "<Misc>m</Misc>\n"
       "<elements><element>H</element><symbol>O</symbol></elements>\n"
       "<files><file><id>f1</id><name>F</name><size>3</size></file><archive>a</archive></files>\n"
       "<settings><executor><name>Run</name><path>/bin/run</path><args>-x</args></executor>"
       "<colour>c</colour></settings>\n",
       true,
       {"Options::readOption(). Uknown tag \"colour\" in OPTION # 0 (row 5 , col 8 )",
        "Options::readValue(). Uknown tag \"hint\" in VALUE # 0 (row 6 , col 29 )",
        "Options::readGroup(). Uknown tag \"extra\" in GROUP # 0 (row 8 , col 7 )",
        "Options::readNode(). Uknown tag \"misc\" in CONFIG (row 10 , col 6 )",
        "Options::readValue(). Uknown tag \"symbol\" in ELEMENTS (row 11 , col 38 )",
        "Options::readFile(). Uknown tag \"size\" in FILE  \"F1\" (row 12 , col 44 )",
        "Options::readFiles(). Uknown tag \"archive\" in CONFIG (row 12 , col 68 )",
        "Options::readExecutor(). Uknown tag \"args\" in EXECUTOR  \"Run\" (row 13 , col 63 )",
        "Options::readSettings(). Uknown tag \"colour\" in CONFIG (row 13 , col 91 )"},
       [](const Options& o) {
         // The entry with the unknown tag is kept, and the appended "off" makes it two. An unknown
         // tag costs only its own content, never the record around it.
         EXPECT_EQ(only(o).values.size(), 2);
         EXPECT_EQ(o.files.size(), 1);
         EXPECT_EQ(o.executors.size(), 1);
       }},
      {"repeated keys and sections: the later content wins, sections add up",
       "<group><name>G</name><name>G2</name><option><name>A</name><default>1</default><default>2</default></option></group>\n"
       "<settings><compufile>one</compufile><datafile>d</datafile></settings>\n"
       "<settings><compufile>two</compufile></settings>\n"
       "<elements><element>H</element></elements>\n"
       "<elements><element>O</element></elements>\n",
       true, {}, [](const Options& o) {
         EXPECT_EQ(o.groups.at(0).name, "G2");
         EXPECT_EQ(only(o).defaultValue, "2");
         EXPECT_EQ(o.settings.compufile, "two");
         // The second settings section does not mention the data file, so the value from the first
         // one stays.
         EXPECT_EQ(o.settings.datafile, "d");
         EXPECT_EQ(o.elements, (QStringList{"H", "O"}));
       }},
      {"element symbols",
       "<group><name>G</name><option><name>A</name></option></group>\n"
       "<elements>\n"
       "<element>  He  </element>\n"
       "<element>Xyz</element>\n"
       "<element>  </element>\n"
       "<element>cl</element>\n"
       "</elements>\n",
       true,
       {"Options::readValue(). Element Sign has to many characters ( > 2) in ELEMENTS (row 6 , col 9 )"},
       [](const Options& o) { EXPECT_EQ(o.elements, (QStringList{"He", "cl"})); }},
      {"files: ids, Base64 with indentation, zero bytes, whitespace-only texts",
       "<group><name>G</name><option><name>A</name></option></group>\n"
       "<files>\n"
       "<file><id> mol_data </id><name>MOLNEW</name><detail>Molnew file</detail>\n"
       "<text>\n"
       "        SGVsbG8s\n"
       "\tIHdv cmxk\n"
       "        IQ==\n"
       "</text></file>\n"
       "<file><id>Z</id><name>ZERO</name><text>QUIAQw==</text></file>\n"
       "<file><id>MECHANISM</id><name>MEC</name><text>\n    \n</text></file>\n"
       "<file><id>U</id><name>UTF</name><text>R3LDvMOfZQ==</text></file>\n"
       "<file><id>  </id><name>NOID</name></file>\n"
       "<file><id>N</id><name> </name><detail>d</detail></file>\n"
       "</files>\n",
       true,
       {"Options::readFiles(). No Name specified for File (row 16 , col 6 ). Skipped...",
        "Options::readFiles(). No Name specified for File (row 17 , col 6 ). Skipped..."},
       [](const Options& o) {
         // Of six file elements, the one with a blank id and the one with a blank name are
         // dropped, each with a warning.
         ASSERT_EQ(o.files.size(), 4);
         // The id is trimmed and turned into upper case.
         EXPECT_EQ(o.files.at(0).id, "MOL_DATA");
         EXPECT_EQ(o.files.at(0).detail, "Molnew file");
         // Line breaks, tabs and blanks in the Base64 text do not count, not even the blank inside
         // its second row.
         EXPECT_EQ(o.files.at(0).text, "Hello, world!");
         EXPECT_EQ(o.files.at(0).defaultText, "Hello, world!");
         // The decoded text ends at the zero byte, and what follows it is dropped.
         EXPECT_EQ(o.files.at(1).text, "AB");
         EXPECT_EQ(o.files.at(2).text, "");
         EXPECT_EQ(o.files.at(2).defaultText, "");
         // The decoded bytes are read as UTF-8. Reading them as Latin-1 would turn each of the two
         // special letters into two characters.
         EXPECT_EQ(o.files.at(3).text, QString::fromUtf8("Grüße"));
       }},
      {"settings and executors",
       "<group><name>G</name><option><name>TE</name></option></group>\n"
       "<settings>\n"
       "<executor><name>Inp</name><path>tavinp.x</path><success></success><failure>ABNORMAL END</failure></executor>\n"
       "<executor><name>Blank</name><path>   </path></executor>\n"
       "<executor><name>Abs</name><path>/opt/tavrun.x</path><success> NORMAL END</success></executor>\n"
       "<compufile> fort.3 </compufile><profilestart>&gt;DATA</profilestart><profileend>&lt;</profileend>\n"
       "<datafile>fort.87</datafile><fieldsize> 17 </fieldsize><timefield>Time (s)</timefield>\n"
       "<duroption>te</duroption><MaxROption>RO</MaxROption><coordfield>r(m)</coordfield>\n"
       "</settings>\n",
       true,
       {"Options::readSettings(). Executor name and/or path not specified (row 6 , col 10 ). Skipped..."},
       [](const Options& o) {
         ASSERT_EQ(o.executors.size(), 2);
         const QString appDir = QCoreApplication::applicationDirPath();
         // A relative program path is put below the folder of the application, while an absolute
         // one such as /opt/tavrun.x stays as it is.
         EXPECT_EQ(o.executors[0].path, appDir + "/tavinp.x");
         EXPECT_EQ(o.executors[0].success, "");
         EXPECT_EQ(o.executors[0].failure, "ABNORMAL END");
         EXPECT_EQ(o.executors[1].path, "/opt/tavrun.x");
         EXPECT_EQ(o.executors[1].success, " NORMAL END");  // executor keys stay untrimmed
         // Settings are trimmed, unlike the executor keys above.
         EXPECT_EQ(o.settings.compufile, "fort.3");
         EXPECT_EQ(o.settings.profilestart, ">DATA");
         EXPECT_EQ(o.settings.profileend, "<");
         EXPECT_EQ(o.settings.datafile, "fort.87");
         EXPECT_EQ(o.settings.fieldsize, 17);
         EXPECT_EQ(o.settings.timefield, "Time (s)");
         EXPECT_EQ(o.settings.coordfield, "r(m)");
         EXPECT_EQ(o.settings.maxROption, "RO");
         EXPECT_EQ(o.settings.durOptionName, "te");
         // Addresses are compared, so durOption has to point at the option stored in the group and
         // not at a copy. Changing the lists after it is set could move the option and leave the
         // pointer stale.
         EXPECT_EQ(o.settings.durOption, &o.groups.at(0).options.at(0));  // found in upper case
       }},
      {"a field size that is not a number",
       "<group><name>G</name><option><name>TE</name></option></group>\n"
       "<settings><fieldsize>17px</fieldsize><duroption>TE</duroption></settings>\n",
       true, {}, [](const Options& o) { EXPECT_EQ(o.settings.fieldsize, 0); }},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for every row, so no groups, elements or settings carry over. The capture has
    // to exist before the load, or the warnings would be missed.
    Options o;
    MessageCapture capture;
    EXPECT_EQ(o.loadOptions(writeCatalogue(c.body)), c.loads);
    // Most fixtures name no duration option; that warning is the subject of its own test.
    QStringList warnings = capture.warnings();
    warnings.removeAll("Option Name is not specified for the duration of the numerical simulation");
    EXPECT_EQ(warnings, c.warnings) << warnings.join('\n').toStdString();
    EXPECT_TRUE(capture.criticals().isEmpty()) << capture.criticals().join('\n').toStdString();
    c.check(o);
  }
}

// Three ways to fail: no file, malformed XML, and well-formed XML without a group. The last one
// shows which work belongs to reading and which to the completion after it.
TEST_F(CatalogueReader, FailuresLeaveTheCatalogueUnprocessed) {
  {
    Options o;
    MessageCapture capture;
    EXPECT_FALSE(o.loadOptions("missing.xml"));
    EXPECT_EQ(capture.criticals(), QStringList{"Options::loadOptions(). Cannot open \"missing.xml\""});
  }
  {
    Options o;
    MessageCapture capture;
    testsupport::spit("bad.xml", "<config>\n<group><name>G</name>\n</config>\n");
    EXPECT_FALSE(o.loadOptions("bad.xml"));
    ASSERT_EQ(capture.criticals().size(), 1);
    // Only the start of the message is compared, as the column and the wording behind it depend on
    // the XML parser.
    EXPECT_TRUE(capture.criticals()[0].startsWith("Options::loadOptions(). XML Error (row 3 , col "))
        << capture.criticals()[0].toStdString();
    // The error comes while G is still open, and a group that was not read to its end is not
    // stored.
    EXPECT_TRUE(o.groups.isEmpty());
  }
  {
    // No group: the other sections are stored, but nothing is completed.
    Options o;
    MessageCapture capture;
    EXPECT_FALSE(o.loadOptions(writeCatalogue(
        "<group>  </group>\n"
        "<elements><element>O</element><element>H</element></elements>\n"
        "<files><file><id>F</id><name>FILE</name><text>QQ==</text></file></files>\n"
        "<settings><executor><name>E</name><path>rel.x</path></executor><duroption>TE</duroption></settings>\n")));
    EXPECT_EQ(capture.criticals(),
              QStringList{"Options::loadOptions(). No valid configuration have been found. Aborting ..."});
    // The boundary-condition groups are missing as well, since they are added only during
    // completion.
    EXPECT_TRUE(o.groups.isEmpty());
    // Still in file order. Completion would sort the list to H, O.
    EXPECT_EQ(o.elements, (QStringList{"O", "H"}));
    EXPECT_TRUE(o.elementsBySize.isEmpty());
    ASSERT_EQ(o.files.size(), 1);
    // Base64 is decoded while reading, so the text is there although the load failed.
    EXPECT_EQ(o.files.at(0).text, "A");
    ASSERT_EQ(o.executors.size(), 1);
    // The application folder is put in front of relative paths only during completion, so the path
    // is still the one from the file.
    EXPECT_EQ(o.executors[0].path, "rel.x");
    // The settings name TE, but the search for the option was not reached.
    EXPECT_EQ(o.settings.durOption, nullptr);
  }
}

TEST_F(CatalogueReader, SwitchEntriesAreAppended) {
  Options o;
  MessageCapture capture;
  ASSERT_TRUE(o.loadOptions(writeCatalogue(
      "<group><name>G</name>\n"
      "<option><name>MENU</name><value><value>0</value><text>a</text></value>"
      "<value><value>1</value><text>b</text></value><value><value>2</value><text>c</text></value></option>\n"
      "<condition><name>TE</name></condition>\n"
      "</group>\n"
      "<group><name>EMPTY</name><text>nothing here</text></group>\n"
      "<settings><duroption>TE</duroption></settings>\n")));
  // A named group without options draws a warning but does not make the load fail.
  EXPECT_EQ(capture.warnings(), QStringList{"Options::loadOptions(). Group \"EMPTY\" has no Options"});
  const OOption& menu = o.groups.at(0).options.at(0);
  // A menu with entries of its own gets just "off" appended, never "on".
  EXPECT_EQ(valueTexts(menu), (QStringList{"0=a", "1=b", "2=c", "off=not set"}));
  EXPECT_EQ(menu.values[3].index, 3);
  EXPECT_EQ(menu.values[3].detail, "Not written into the keyword file: the programs take their default.");
  const OOption& te = o.groups.at(0).options.at(1);
  // An entry without a menu in the file, here a condition, gets both switch entries, "on" at 0 and
  // "off" at 1.
  ASSERT_EQ(te.values.size(), 2);
  EXPECT_EQ(te.values[0].index, 0);
  EXPECT_EQ(te.values[0].value, "on");
  EXPECT_EQ(te.values[0].text, "Enabled");
  EXPECT_EQ(te.values[0].detail, "Enable Option");
  EXPECT_EQ(te.values[1].index, 1);
  EXPECT_EQ(te.values[1].value, "off");
}

TEST_F(CatalogueReader, BoundaryConditionGroupsFollowTheLargestId) {
  struct Case {
    std::string body;
    // Expected id of the left group; the right group has the next one.
    int left;
  } cases[] = {
      {"<group><name>A</name><option><name>X</name></option></group>\n"
       "<group><name>B</name><option><name>Y</name></option></group>\n",
       2},
      // All group elements skipped: the ids still start above 0.
      {"<group><text>a</text></group>\n<group><text>b</text></group>\n", 1},
  };
  for (const Case& c : cases) {
    Options o;
    MessageCapture capture;
    // Nameless groups are enough for the load to succeed, whereas the blank group element in the
    // failure test is not. The second case has no option Y, and that does not make the load fail
    // either.
    EXPECT_TRUE(o.loadOptions(writeCatalogue(c.body + "<settings><duroption>Y</duroption></settings>\n")));
    // Guards the two lookups from the end of the list below.
    ASSERT_GE(o.groups.size(), 2);
    const OGroup& left = o.groups.at(o.groups.size() - 2);
    const OGroup& right = o.groups.at(o.groups.size() - 1);
    EXPECT_EQ(left.name, "BCOND_LEFT");
    // Groups A and B have ids 0 and 1, so the left group gets 2. In the second case the skipped
    // groups used up 0 and 1 but were not stored, so counting starts from 0 and the left group
    // gets 1.
    EXPECT_EQ(left.id, c.left);
    EXPECT_EQ(left.text, "Left boundary conditions");
    EXPECT_EQ(right.name, "BCOND_RIGHT");
    EXPECT_EQ(right.id, c.left + 1);
    EXPECT_EQ(right.text, "Right boundary conditions");
  }
}

TEST_F(CatalogueReader, BoundaryConditionOptions) {
  Options o;
  MessageCapture capture;
  ASSERT_TRUE(o.loadOptions(writeCatalogue("<group><name>A</name><option><name>X</name></option></group>\n")));
  ASSERT_EQ(o.groups.size(), 3);
  struct Row {
    const char* left;
    const char* right;
    // Holds a decoded string because the labels contain characters outside ASCII.
    QString text;
    const char* def;
    // The label without symbol and unit, as it appears at the end of the detail text.
    const char* quantity;
  } rows[] = {
      {"BCL_T", "BCR_T", QString::fromUtf8("Temperature T [K]"), "273.15", "Temperature"},
      {"BCL_P", "BCR_P", "Pressure P [bar]", "1.0", "Pressure"},
      {"BCL_v", "BCR_v", "Mass flux \u03c1v [kg/(m\u00b2 s)]", "1.0", "Mass flux"},
      {"BCL_PHI", "BCR_PHI", QString::fromUtf8("Eigen value of the pressure gradient φ = J [Pa/m²]"), "0.0",
       "Eigen value of the pressure gradient"},
  };
  const OGroup& left = o.groups.at(1);
  const OGroup& right = o.groups.at(2);
  ASSERT_EQ(left.options.size(), 4);
  ASSERT_EQ(right.options.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.left);
    for (const OOption* opt : {&left.options.at(i), &right.options.at(i)}) {
      // Both sides run through the same checks, and the address tells which one is at hand.
      const bool isLeft = opt == &left.options.at(i);
      EXPECT_EQ(opt->name, isLeft ? r.left : r.right);
      EXPECT_EQ(opt->configType, isLeft ? OOption::BoundaryLeft : OOption::BoundaryRight);
      EXPECT_EQ(opt->type, 2);
      // These options count from 1, unlike those read from the file, which count from 0.
      EXPECT_EQ(opt->index, i + 1);
      EXPECT_EQ(opt->text, r.text);
      EXPECT_EQ(opt->defaultValue, r.def);
      EXPECT_EQ(opt->detail, QString(isLeft ? "Left boundary conditions: " : "Right boundary conditions: ") +
                                 r.quantity);
      // The current value stays empty although a default is set, while an option read from the
      // file starts with its default as value.
      EXPECT_EQ(opt->value, "");
      // No number mask and no switch entries either, although a condition read from the file gets
      // both without asking.
      EXPECT_EQ(opt->inputMask, "");
      EXPECT_TRUE(opt->values.isEmpty());
    }
  }
}

TEST_F(CatalogueReader, DurationOption) {
  struct Case {
    const char* settings;
    const char* found;  // name of the option found, or null
    QStringList warnings;
  } cases[] = {
      {"<duroption> te </duroption>", "TE", {}},
      // The boundary-condition groups are searched too.
      {"<duroption>bcl_t</duroption>", "BCL_T", {}},
      {"<duroption>TX</duroption>", nullptr,
       {"Uknown Option Name specified for the duration of the numerical simulation: \"TX\""}},
      {"<compufile>f</compufile>", nullptr,
       {"Option Name is not specified for the duration of the numerical simulation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Options o;
    MessageCapture capture;
    // An unknown or missing duration option gives a warning only, so the load has to succeed in
    // every case.
    ASSERT_TRUE(o.loadOptions(writeCatalogue(
        "<group><name>G</name><condition><name>TE</name></condition></group>\n<settings>" +
        std::string(c.settings) + "</settings>\n")));
    // Compared without the filter used in Records, since the missing-name warning is one of the
    // results expected here.
    EXPECT_EQ(capture.warnings(), c.warnings);
    if (c.found) {
      ASSERT_NE(o.settings.durOption, nullptr);
      EXPECT_EQ(o.settings.durOption->name, c.found);
      // The pointer must be the very object that a lookup by name returns, so a change made
      // through one is seen through the other.
      EXPECT_EQ(o.settings.durOption, o.getOption(c.found));
    } else {
      EXPECT_EQ(o.settings.durOption, nullptr);
    }
  }
}

TEST_F(CatalogueReader, ElementOrders) {
  struct Case {
    // Symbols separated by blanks, in file order. An empty string means that the catalogue has no
    // elements section at all.
    const char* symbols;
    // Plain character order, in which capitals come before small letters: "CL" stands ahead of
    // "Ca".
    QStringList sorted;
    // In the expected order all two-letter symbols come before the one-letter ones, so "Xe"
    // precedes "C".
    QStringList bySize;
  } cases[] = {
      {"H C O N He Ne Ar Kr Xe F Na Mg Al Si P S CL K Ca Br I YY",
       {"Al", "Ar", "Br", "C", "CL", "Ca", "F", "H", "He", "I", "K",
        "Kr", "Mg", "N", "Na", "Ne", "O", "P", "S", "Si", "Xe", "YY"},
       // "Ne" and "Mg" share a key and keep the order the exchange sort leaves them in.
       {"CL", "Ca", "Al", "Ar", "He", "Br", "Na", "Ne", "Mg", "Kr", "YY",
        "Si", "Xe", "C", "F", "H", "I", "K", "N", "O", "P", "S"}},
      {"O H", {"H", "O"}, {"H", "O"}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbols);
    std::string elements = "<elements>";
    // Splitting an empty string would otherwise give one empty symbol.
    for (const QString& s : QString(c.symbols).split(' ', Qt::SkipEmptyParts))
      elements += "<element>" + s.toStdString() + "</element>";
    elements += "</elements>\n";
    Options o;
    MessageCapture capture;
    ASSERT_TRUE(o.loadOptions(
        writeCatalogue("<group><name>G</name><option><name>TE</name></option></group>\n" +
                       (c.symbols[0] ? elements : std::string()) +
                       "<settings><duroption>TE</duroption></settings>\n")));
    EXPECT_EQ(o.elements, c.sorted);
    EXPECT_EQ(o.elementsBySize, c.bySize);
  }
}

}  // namespace
