// The keyword text and the option tree as one state: hand edits of the blocks the tree writes read
// back into its values entry by entry, what the tree cannot show listed, the columns (bytes) of the
// entries checked as the preprocessor reads them, and the history of edits for undo and redo.
#include <gtest/gtest.h>

#include <functional>

#include "keyword_lines.hpp"
#include "model/keywordtext.h"
#include "schemesupport.h"

namespace {

class Readback : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    Scheme s(&o);
    s.setName("READBACK", "");
    for (const char* sp : {"H2", "O2", "N2"}) ASSERT_TRUE(s.addSpecies(sp));
    SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"IMPULS", "-1"}, {"PCON", "1"}, {"BCL_T", "3.00E+02"}, {"BCL_H2", "2.96E-01"},
             {"TE", "1.00E-02"}, {"NT", "20."}})
      s.addOption(s.getOption(name), g, nullptr, true)->value = value;
    project->newProject(&s);
  }
  QString inp() { return project->getExtra("CUSTOM_INP")->text; }
  // Replaces `from` by `to` in the keyword text as a hand edit does.
  void handEdit(const QString& from, const QString& to) {
    QString text = inp();
    ASSERT_TRUE(text.contains(from)) << from.toStdString();
    project->editExtra("CUSTOM_INP", text.replace(from, to));
  }
  QString value(const char* name) { return project->getValueForOption(name); }
};

// A hand edit of a condition, a boundary value and an option shows in the tree; the next option
// change writes the text from the tree again and keeps them.
TEST_F(Readback, HandEditsReachTheTreeAndSurviveTheNextChange) {
  handEdit("TE  =  1.00E-02 ", "TE  =   2.5E-02 ");
  handEdit("T       :  3.00E+02 ", "T       :     350.0 ");
  handEdit("PCON    1/", "PCON    2/");
  EXPECT_EQ(value("TE"), "2.5E-02");
  EXPECT_EQ(value("BCL_T"), "350.0");
  EXPECT_EQ(value("PCON"), "2");
  EXPECT_TRUE(project->heldInText.isEmpty());
  EXPECT_TRUE(project->unrepresented.isEmpty());
  EXPECT_FALSE(project->saved);
  // The next option change: the text keeps every hand edit.
  project->getNode(1)->children.at(5)->value = "30.";
  emit project->optionsChanged();
  EXPECT_TRUE(inp().contains("TE  =   2.5E-02 ")) << inp().toStdString();
  EXPECT_TRUE(inp().contains("T       :     350.0 "));
  EXPECT_TRUE(inp().contains("PCON    2/"));
  EXPECT_TRUE(inp().contains("NT  =       30. "));
  // An option named in lower case is the same option.
  handEdit("PCON    2/", "pcon    1/");
  EXPECT_EQ(value("PCON"), "1");
  EXPECT_TRUE(project->unrepresented.isEmpty()) << project->unrepresented.join(',').toStdString();
  // Removing a line turns the option off.
  handEdit("NT  =       30. \n", "");
  EXPECT_EQ(value("NT"), "off");
}

// The preprocessor takes an option named with 0 or without a value as 1: so does the tree (the
// menu shows what runs), and only an option left out is off.
TEST_F(Readback, AnOptionNamedWithZeroIsOne) {
  handEdit("PCON    1/", "PCON    0/");
  EXPECT_EQ(value("PCON"), "1") << "named with 0: the preprocessor takes 1";
  handEdit("PCON    0/", "PCON     /");
  EXPECT_EQ(value("PCON"), "1") << "named without a value: 1";
  handEdit("PCON     /", "");
  EXPECT_EQ(value("PCON"), "0") << "not named: the menu's 0";
  // The options end at an END field in either case: what follows it is not read.
  handEdit("IMPULS -1/", "IMPULS -1/end     /PCON    2/");
  EXPECT_EQ(value("PCON"), "0") << "named after the end";
  EXPECT_TRUE(project->unrepresented.isEmpty()) << project->unrepresented.join(',').toStdString();
}

// Entries the tree has no node for: a condition is listed as held in the text while the rest of
// its block is read back (the run takes both), and stays when the tree writes the block anew; an
// option the tree does not hold is a configuration the page cannot show. Taking the text into the
// tree gives the option a node; a keyword no program knows stays listed and refuses the run.
TEST_F(Readback, WhatTheTreeCannotShowIsListedAndKept) {
  handEdit("TE  =  1.00E-02 \n", "TE  =  5.00E-02 \nSE  =     1.0E4 \nXYZW=       1.0 \n");
  EXPECT_EQ(value("TE"), "5.00E-02") << "read back beside the entries the tree cannot show";
  EXPECT_EQ(project->heldInText, QStringList({"SE = 1.0E4", "XYZW = 1.0"}));
  EXPECT_TRUE(project->unrepresented.isEmpty());
  EXPECT_EQ(project->invalidValues(),
            QStringList({"XYZW = \"1.0\" (Conditions: \"XYZW\" is no condition of the programs)"}));
  handEdit("IMPULS -1/", "IMPULS -1/CONVEC  1/");
  EXPECT_EQ(project->unrepresented, QStringList({"the option CONVEC 1, which the page does not hold"}));
  // The next option change keeps them all.
  project->getNode(1)->children.at(5)->value = "30.";
  emit project->optionsChanged();
  EXPECT_TRUE(inp().contains("SE  =     1.0E4 ")) << inp().toStdString();
  EXPECT_TRUE(inp().contains("CONVEC  1/"));
  EXPECT_EQ(project->heldInText, QStringList({"SE = 1.0E4", "XYZW = 1.0"}));
  EXPECT_EQ(project->unrepresented.size(), 1);
  // Taken into the tree: nodes for CONVEC and SE with the text's values; XYZW has none.
  ASSERT_TRUE(project->takeTextIntoTree());
  EXPECT_EQ(value("CONVEC"), "1");
  EXPECT_EQ(value("SE"), "1.0E4");
  EXPECT_TRUE(project->unrepresented.isEmpty());
  EXPECT_EQ(project->heldInText, QStringList({"XYZW = 1.0"}));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(value("CONVEC"), "1") << "the text still names it: the node shows it";
}

// The species list is the tree's: another list is no configuration the page can show. The
// surface conditions are read back as the preprocessor reads them, "(A8,1X,E11.4)".
TEST_F(Readback, SpeciesListEditedByHandAndSurfaceConditionsReadBack) {
  SchemeNode* tw = project->addOption(project->getOption("TW"), project->getNode(1), nullptr, true);
  ASSERT_NE(tw, nullptr);
  tw->value = "7.00E+02";
  emit project->optionsChanged();
  ASSERT_TRUE(inp().contains("SURFACE COND")) << inp().toStdString();
  EXPECT_TRUE(project->unrepresented.isEmpty()) << project->unrepresented.join(',').toStdString();
  handEdit("N2      ,", "N2      ,AR      ,");
  EXPECT_EQ(project->unrepresented, QStringList({"a species list (GAS PHASE SPECIES) other than the page's species"}));
  const int at = inp().indexOf("TW ");
  ASSERT_GE(at, 0) << inp().toStdString();
  const QString line = inp().mid(at, inp().indexOf('\n', at) - at);
  handEdit(line, "TW        8.0000E+02");
  EXPECT_EQ(value("TW"), "8.0000E+02") << "read back";
  handEdit("TW        8.0000E+02", "TW             8.0E+02");
  EXPECT_EQ(value("TW"), "8.0E+02") << "beyond its 11 columns: what was meant, and the run refused";
  EXPECT_EQ(project->invalidValues(),
            QStringList({"TW = \"8.0E+02\" (SURFACE COND: the value reaches beyond its field, columns 10 to 20)"}));
  emit project->optionsChanged();
  EXPECT_TRUE(project->unrepresented.isEmpty());
  EXPECT_FALSE(inp().contains("AR      ,"));
  EXPECT_TRUE(project->invalidValues().isEmpty()) << "written in its columns";
}

// The preprocessor counts bytes: a character beyond ASCII before a field shifts it. Such a line
// is refused with the columns of its bytes, and marked where its characters stand.
TEST_F(Readback, ColumnsAreBytesAsThePreprocessorCountsThem) {
  handEdit("T       :  3.00E+02 ", QString::fromUtf8("P \u00e9             1.0"));
  ASSERT_EQ(QString::fromUtf8("\u00e9").toLocal8Bit().size(), 2) << "a UTF-8 locale";
  EXPECT_EQ(project->invalidValues(),
            QStringList({QString::fromUtf8("P \u00e9 = \"1.0\" (Left boundary: the value reaches beyond its field, "
                                           "columns 10 to 19)")}));
  bool marked = false;
  for (const keywordtext::FieldMark& m : keywordtext::fieldMarks(inp()))
    if (!m.problem.isEmpty()) {
      marked = true;
      EXPECT_EQ(m.from, 8) << "the field's first byte, column 10, is the line's 9th character";
      EXPECT_EQ(m.width, 10);
    }
  EXPECT_TRUE(marked);
  // Without the wide character the same line is read.
  handEdit(QString::fromUtf8("P \u00e9             1.0"), "P e             1.0");
  EXPECT_TRUE(project->invalidValues().isEmpty()) << project->invalidValues().join('\n').toStdString();
}

// A value moved out of its columns is what the preprocessor would misread: the field keeps what
// was meant and the run is refused with the columns named. A number without its point is read with
// implied decimals: taken, and marked with what the preprocessor reads.
TEST_F(Readback, ValuesOutsideTheirFieldsRefuseTheRunAndImpliedDecimalsAreMarked) {
  handEdit("TE  =  1.00E-02 ", "TE        1.00E-02");
  EXPECT_EQ(value("TE"), "1.00E-02");
  EXPECT_EQ(project->invalidValues(),
            QStringList({"TE = \"1.00E-02\" (Conditions: the value reaches beyond its field, columns 6 to 15)"}));
  handEdit("TE        1.00E-02", "TE  =        20");
  EXPECT_EQ(value("TE"), "20");
  EXPECT_TRUE(project->invalidValues().isEmpty()) << project->invalidValues().join('\n').toStdString();
  const QHash<const SchemeNode*, QString> warned = project->entryWarnings();
  ASSERT_EQ(warned.size(), 1);
  EXPECT_EQ(warned.begin().key()->option->name, "TE");
  EXPECT_EQ(warned.begin().value(),
            "Conditions: \"20\" has no decimal point and is read with implied decimals as 0.02: write the point "
            "where 20 is meant");
  // The same number with its point is another entry: the text's is taken.
  handEdit("TE  =        20", "TE  =   2.0E-02");
  emit project->optionsChanged();
  handEdit("TE  =   2.0E-02", "TE  =        20");
  EXPECT_EQ(value("TE"), "20") << "0.02 as the tree's 2.0E-02, but without its point";
  handEdit("T       :  3.00E+02 ", "T       :       300 ");
  EXPECT_EQ(project->entryWarnings().size(), 2) << "T 300 is 3.00 K";
  emit project->optionsChanged();
  EXPECT_TRUE(project->entryWarnings().isEmpty()) << "the next generation writes the point";
}

// The front end reads a keyword line as the preprocessor does (the same lines as its own tests):
// what the preprocessor refuses, the front end refuses too, and a sound line stays sound.
TEST(KeywordLines, ReadAsThePreprocessorReadsThem) {
  for (const testsupport::KeywordLineCase& c : testsupport::keyword_line_cases()) {
    SCOPED_TRACE(c.what);
    const keywordtext::Kind kind = c.kind == pub::KeywordLine::kOptions      ? keywordtext::Kind::Options
                                   : c.kind == pub::KeywordLine::kBoundary   ? keywordtext::Kind::Boundary
                                   : c.kind == pub::KeywordLine::kConditions ? keywordtext::Kind::Conditions
                                                                             : keywordtext::Kind::Surface;
    const QVector<keywordtext::Entry> entries = keywordtext::entriesOf({QString::fromStdString(c.line)}, kind);
    ASSERT_FALSE(entries.isEmpty());
    QStringList problems;
    for (const keywordtext::Entry& e : entries)
      if (const QString p = keywordtext::entryProblem(e, kind); !p.isEmpty()) problems << p;
    EXPECT_EQ(!problems.isEmpty(), c.first > 0) << problems.join("; ").toStdString();
    // A tab or a name that holds a number is named with its columns.
    if (c.fault == std::string(pub::kTabFault) || c.fault == std::string(pub::kNameFault)) {
      EXPECT_TRUE(problems.join(" ").contains(QString::number(c.first))) << problems.join("; ").toStdString();
    }
  }
}

// A sign in the name's columns of a hand-edited option is no value of the tree: the rest of the
// block is read, and the run is refused with the columns, as the preprocessor would refuse it.
TEST_F(Readback, NumbersInANamesColumnsRefuseTheRun) {
  handEdit("PCON    1/         /", "PCON    2/Fix  -1  /");
  EXPECT_TRUE(project->unrepresented.isEmpty()) << "a refused entry is named, not shown";
  EXPECT_EQ(value("PCON"), "2");
  EXPECT_EQ(project->invalidValues(),
            QStringList({"Fix  - = \"1\" (OPTIONS: a digit, sign or point in the name's columns 26 to 26 that is no "
                         "part of the name)"}));
}

// A menu value the programs refuse, in the tree (an old project file), typed into the "OPTIONS"
// block for an option of the tree (read into the tree as it is, so that its menu shows it, marked)
// or for one the tree does not hold (its block marked): the run is refused with the reason before
// any program starts.
TEST_F(Readback, MenuValuesTheProgramsRefuseRefuseTheRun) {
  project->getNode(1)->children.at(1)->value = "-1";  // PCON
  EXPECT_EQ(project->invalidValues(),
            QStringList({"PCON = \"-1\" (\"-1\" is none of its choices; the programs take 0 to 3)"}));
  project->getNode(1)->children.at(1)->value = "1";
  emit project->optionsChanged();
  ASSERT_TRUE(project->invalidValues().isEmpty());
  handEdit("IMPULS -1/", "IMPULS-10/");
  EXPECT_EQ(value("IMPULS"), "-10") << "all three columns";
  EXPECT_TRUE(project->unrepresented.isEmpty());
  emit project->optionsChanged();
  EXPECT_TRUE(inp().contains("IMPULS-10/")) << inp().toStdString();
  handEdit("IMPULS-10/", "IMPULS -1/");
  handEdit("IMPULS -1/", "IMPULS -1/CONVEC  7/");
  EXPECT_EQ(project->unrepresented.size(), 1);
  EXPECT_EQ(project->invalidValues(),
            QStringList({"CONVEC = \"7\" (OPTIONS: \"7\" is none of its choices; the programs take 0 to 2)"}));
  handEdit("IMPULS -1/CONVEC  7/", "IMPULS -7/");
  EXPECT_TRUE(project->unrepresented.isEmpty());
  EXPECT_EQ(value("IMPULS"), "-7");
  EXPECT_EQ(project->invalidValues(),
            QStringList({"IMPULS = \"-7\" (\"-7\" is none of its choices; the programs take -5 or more)"}));
  ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  project->clearExecutors();
  ASSERT_EQ(project->addExecutor("TavInp", "/bin/true", "ABNORMAL END", ""), 0);
  MessageCapture quiet;
  project->start();
  EXPECT_TRUE(project->refusal.contains("IMPULS = \"-7\"")) << project->refusal.toStdString();
  EXPECT_FALSE(QFile::exists("INP")) << "nothing written, no program started";
}

// Undo and redo over option changes and text edits alike.
TEST_F(Readback, UndoAndRedoCoverOptionsAndText) {
  EXPECT_FALSE(project->canUndo());
  const QString first = inp();
  handEdit("TE  =  1.00E-02 ", "TE  =  3.00E-02 ");
  SchemeNode* nt = project->getNode(1)->children.at(5);
  nt->value = "40.";
  emit project->optionsChanged();
  project->noteEdit();
  const QString last = inp();
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(value("NT"), "20.");
  EXPECT_EQ(value("TE"), "3.00E-02");
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), first);
  EXPECT_EQ(value("TE"), "1.00E-02");
  EXPECT_FALSE(project->canUndo());
  ASSERT_TRUE(project->redo());
  ASSERT_TRUE(project->redo());
  EXPECT_EQ(inp(), last);
  EXPECT_FALSE(project->canRedo());
}

// The saved mark follows the state the project file holds: an undo away from it marks the project
// unsaved (the undone state would be lost at close without a prompt), an undo or redo back to it
// marks it saved again; a change the history does not hold (a result) keeps it unsaved.
TEST_F(Readback, UndoAndRedoMarkTheSavedStateOnly) {
  ASSERT_TRUE(project->saved);
  handEdit("TE  =  1.00E-02 ", "TE  =  3.00E-02 ");
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->undo());
  EXPECT_TRUE(project->saved) << "back at the state loaded";
  ASSERT_TRUE(project->redo());
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->save("p.tavlen"));
  ASSERT_TRUE(project->undo());
  EXPECT_FALSE(project->saved) << "the file holds the state undone";
  ASSERT_TRUE(project->redo());
  EXPECT_TRUE(project->saved);
  project->setExtra("OUTPUT_DATA", "a result\n");
  ASSERT_TRUE(project->undo());
  ASSERT_TRUE(project->redo());
  EXPECT_FALSE(project->saved) << "the result is not in the file";
}

// A new edit after an undo drops the states undone: the next undo goes back past the new edit
// to the state before it, never to an abandoned one.
TEST_F(Readback, ANewEditDropsTheStatesUndone) {
  handEdit("TE  =  1.00E-02 ", "TE  =  2.00E-02 ");
  project->noteEdit();
  handEdit("TE  =  2.00E-02 ", "TE  =  3.00E-02 ");
  ASSERT_TRUE(project->undo());
  ASSERT_EQ(value("TE"), "2.00E-02");
  handEdit("NT  =       20. ", "NT  =       40. ");
  EXPECT_FALSE(project->canRedo());
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(value("NT"), "20.");
  EXPECT_EQ(value("TE"), "2.00E-02") << "not the abandoned 3.00E-02";
}

// Undo goes by edits: a typed word, an overtyped selection (taken out, then typed over, as two
// changes of the text) and an option change are one step each, named in the menu.
TEST_F(Readback, UndoGoesByWordsAndOptionChanges) {
  const QString start = inp();
  const int at = start.indexOf("Left boundary");
  ASSERT_GE(at, 0);
  // "**** a bc" and a line end typed key by key before the boundary block's heading: the words
  // "**** ", "a " and "bc" with the line end.
  QString text = start;
  const QString keys = "**** a bc\n";
  for (int k = 0; k < keys.size(); ++k) {
    text.insert(at + k, keys.at(k));
    project->editExtra("CUSTOM_INP", text);
  }
  const QString typed = text;
  EXPECT_EQ(project->undoName(), "Typing");
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), QString(start).insert(at, "**** a "));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), QString(start).insert(at, "**** "));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), start);
  EXPECT_FALSE(project->canUndo());
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(project->redo());
  EXPECT_EQ(inp(), typed);
  // The selection "H2" of the species list taken out, then "O3" typed over it.
  const int sel = text.indexOf("H2      ,");
  ASSERT_GE(sel, 0);
  text.remove(sel, 2);
  project->editExtra("CUSTOM_INP", text);
  for (const QChar c : QString("O3")) {
    text.insert(text.indexOf("      ,", sel), c);
    project->editExtra("CUSTOM_INP", text);
  }
  ASSERT_TRUE(text.contains("O3      ,"));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), typed) << "one undo for the overtyped selection";
  // An option change.
  project->getNode(1)->children.at(5)->value = "30.";
  emit project->optionsChanged();
  project->noteEdit(Project::EditKind::OptionChange);
  EXPECT_EQ(project->undoName(), "Option Change");
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(project->redoName(), "Option Change");
  EXPECT_EQ(value("NT"), "20.");
}

// Types `keys` key by key into the keyword text at `at`, as the editor hands each key over.
void typeAt(Project* project, int at, const QString& keys) {
  QString text = project->getExtra("CUSTOM_INP")->text;
  for (int k = 0; k < keys.size(); ++k) {
    text.insert(at + k, keys.at(k));
    project->editExtra("CUSTOM_INP", text);
  }
}

// The saved mark stands where the project file's state stands, across typing, saving, undo, redo
// and new edits: typing on within the word saved is a new edit; an edit after an undo past the
// save replaces the saved state, which no undo reaches any more.
TEST_F(Readback, TheSavedMarkFollowsTheStateSaved) {
  const int at = inp().indexOf("Left boundary");
  ASSERT_GE(at, 0);
  typeAt(project, at, "**** ab");
  ASSERT_TRUE(project->save("p.tavlen"));
  EXPECT_TRUE(project->saved);
  // Typing on within the same word after the save.
  typeAt(project, at + 7, "c");
  EXPECT_FALSE(project->saved) << "the typing after the save is not in the file";
  ASSERT_TRUE(project->undo());
  EXPECT_TRUE(project->saved) << "back at the state saved";
  EXPECT_TRUE(inp().contains("**** abLeft boundary"));
  ASSERT_TRUE(project->redo());
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->undo());
  // Undo past the save, then a new edit: the state saved is gone from the history.
  ASSERT_TRUE(project->undo());
  EXPECT_FALSE(project->saved);
  handEdit("NT  =       20. ", "NT  =       40. ");
  EXPECT_FALSE(project->saved) << "the new edit is not in the file";
  EXPECT_FALSE(project->canRedo());
  ASSERT_TRUE(project->undo());
  EXPECT_FALSE(project->saved) << "the state before the save is not the file's either";
  ASSERT_TRUE(project->redo());
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->save("p.tavlen"));
  EXPECT_TRUE(project->saved);
}

// The history keeps its last 500 states: the saved mark follows the state saved when the first
// ones are dropped, and a state after it does not show as saved.
TEST_F(Readback, TheSavedMarkFollowsItsStateWhenTheHistoryIsFull) {
  SchemeNode* nt = project->getNode(1)->children.at(5);
  const auto edit = [&](int k) {
    nt->value = QString::number(100 + k) + ".";
    emit project->optionsChanged();
    project->noteEdit();
  };
  edit(0);
  ASSERT_TRUE(project->save("p.tavlen"));
  for (int k = 1; k < 500; ++k) edit(k);  // 501 states: the state loaded dropped
  int undone = 0;
  while (project->undo()) ++undone;
  EXPECT_EQ(undone, 499);
  EXPECT_EQ(value("NT"), "100.");
  EXPECT_TRUE(project->saved) << "the state saved";
  ASSERT_TRUE(project->redo());
  EXPECT_EQ(value("NT"), "101.");
  EXPECT_FALSE(project->saved) << "the state after it";
}

// Backspacing right after typing goes with the typed word: one undo takes both back.
TEST_F(Readback, BackspacingGoesWithTheTypedWord) {
  const QString start = inp();
  const int at = start.indexOf("\nEND", start.indexOf("GAS PHASE SPECIES"));
  ASSERT_GE(at, 0);
  typeAt(project, at, " xyz");
  QString text = inp();
  project->editExtra("CUSTOM_INP", text.remove(at + 3, 1));
  EXPECT_EQ(inp(), QString(start).insert(at, " xy"));
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), start);
  EXPECT_FALSE(project->canUndo());
}

// A word typed with a blank before it is one edit: one undo takes " xyz" back and finds the state
// loaded, saved; one redo makes it again.
TEST_F(Readback, AWordWithItsBlankIsOneEdit) {
  const QString start = inp();
  const int at = start.indexOf("\nEND", start.indexOf("GAS PHASE SPECIES"));
  ASSERT_GE(at, 0);
  typeAt(project, at, " xyz");
  EXPECT_FALSE(project->saved);
  ASSERT_TRUE(project->undo());
  EXPECT_EQ(inp(), start);
  EXPECT_TRUE(project->saved);
  EXPECT_FALSE(project->canUndo());
  ASSERT_TRUE(project->redo());
  EXPECT_EQ(inp(), QString(start).insert(at, " xyz"));
  EXPECT_FALSE(project->canRedo());
}

// The values of the conditions are checked by the programs' own rules: every value they run with
// is taken (a negative end time or output count, two grid points), and a value they refuse marks
// its field with their words.
TEST_F(Readback, ConditionsTakeWhatTheProgramsTake) {
  // The six conditions every block gives.
  for (const auto& [name, v] : std::initializer_list<std::pair<const char*, const char*>>{
           {"GE", "0."}, {"NG", "101."}, {"RI", "0."}, {"RO", "2.0E-2"}})
    project->addOption(project->getOption(name), project->getNode(1), nullptr, true)->value = v;
  emit project->optionsChanged();
  ASSERT_TRUE(project->invalidValues().isEmpty()) << project->invalidValues().join('\n').toStdString();
  const struct {
    const char* line;
    const char* refused;  // nullptr: taken
  } cases[] = {
      {"TE  =   -1.0E-3 ", nullptr},
      {"NT  =   -1.0E-4 ", nullptr},
      {"TE  =        0. ", "End time TE equal to the start time TSTA (nothing would be computed)"},
      {"NT  =        1. ", "Output count NT below 2"},
  };
  QString before = "TE  =  1.00E-02 ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const QString key = QString(c.line).left(2);
    const int at = inp().indexOf(key + "  =");
    ASSERT_GE(at, 0);
    handEdit(inp().mid(at, 16), c.line);
    const QHash<const SchemeNode*, QString> marked = project->ruleProblems();
    if (!c.refused) {
      EXPECT_TRUE(project->invalidValues().isEmpty()) << project->invalidValues().join('\n').toStdString();
      EXPECT_TRUE(marked.isEmpty());
      EXPECT_TRUE(project->getOption(key)->valueProblem(value(key.toLatin1().constData())).isEmpty());
    } else {
      ASSERT_EQ(marked.size(), 1);
      EXPECT_EQ(marked.begin().key()->option->name, key);
      EXPECT_EQ(marked.begin().value(), QStringLiteral("Conditions: ") + c.refused);
      EXPECT_EQ(project->invalidValues().size(), 1);
      EXPECT_TRUE(project->invalidValues().first().endsWith(QStringLiteral("(Conditions: %1)").arg(c.refused)));
    }
    handEdit(c.line, key == "TE" ? "TE  =  1.00E-02 " : "NT  =       20. ");
  }
  Q_UNUSED(before);
}

// A counterflow chosen in a flame: the tree gets what a counterflow needs, not set, and the run is
// refused with the programs' words until the combination is one they run; a flame held in place
// (Fix) needs a stored profile to start from.
TEST_F(Readback, ACounterflowGetsItsOptionsAndTheProgramsRefusals) {
  SchemeNode* fix = project->addOption(project->getOption("FIX"), project->getNode(1), nullptr, true);
  ASSERT_NE(fix, nullptr);
  fix->value = "-1";
  project->getNode(1)->children.at(0)->value = "-2";  // IMPULS
  ASSERT_TRUE(project->offerFlowOptions());
  EXPECT_FALSE(project->offerFlowOptions()) << "offered once";
  for (const char* name : {"INNERB", "V_IN", "V_OUT", "G_IN", "G_OUT", "J_IN", "J_OUT", "BCL_v", "BCR_v", "BCL_PHI", "BCR_PHI"})
    EXPECT_EQ(value(name), "off") << name;
  emit project->optionsChanged();
  EXPECT_EQ(project->refusedSettings(),
            QStringList({"FIX = -1: COUNTERFLOW WITH FIX -1 NEEDS THE PROFILE OF A FLAME TO HOLD IN PLACE, NONE GIVEN: START "
                         "WITHOUT FIX (J_outer 1, J AS PHI) AND RESTART THE BURNING FLAME WITH FIX"}));
  EXPECT_TRUE(project->refusedSettings(true).isEmpty()) << "from a stored profile the flame can be held";
  const auto set = [&](const char* name, const char* v) {
    std::function<void(QVector<SchemeNode*>&)> walk = [&](QVector<SchemeNode*>& list) {
      for (SchemeNode* n : list) {
        if (n->option && n->option->name == QLatin1String(name)) n->value = v;
        walk(n->children);
      }
    };
    walk(project->nodes);
    emit project->optionsChanged();
  };
  set("FIX", "off");
  EXPECT_EQ(project->refusedSettings(),
            QStringList({"IMPULS = -2: counterflow boundary conditions J_outer 0 without v_outer refused: J has no condition; "
                         "use v_inner 1 with J_outer 1 (J as PHI of the right boundary), or v_inner 1 with v_outer 1 "
                         "(J found from the two velocities)"}));
  set("INNERB", "1");
  set("J_OUT", "1");
  EXPECT_EQ(project->refusedSettings(),
            QStringList({"IMPULS = -2: counterflow boundary conditions InnerBou 1 without v_inner refused: the inner nozzle "
                         "needs its mass flux; use v_inner 1 with the mass flux as v of the left boundary (kg/(m2 s))"}));
  set("V_IN", "1");
  set("BCL_v", "3.044");
  set("BCR_PHI", "-4.688E4");
  EXPECT_TRUE(project->refusedSettings().isEmpty()) << project->refusedSettings().join('\n').toStdString();
  EXPECT_TRUE(inp().contains("PHI     :  -4.688E4 ")) << inp().toStdString();
}

}  // namespace
