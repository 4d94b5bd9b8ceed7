// Translation table: lookups in the shipped table, and loading of small tables.
#include <gtest/gtest.h>

#include <QFile>

#include <string>

#include "messagecapture.h"
#include "model/translation.h"
#include "testdir.hpp"

namespace {

// Checks a translation table from two sides: the shared `translator` and the shipped resource, and
// small tables that TranslationLoad::table() writes to disk and a fresh Translation reads back.
// Lookups are compared by text, by language and by id, the id being the place of a tag in load
// order. Where loading or a lookup should report something, a MessageCapture is set up first, and
// its whole list is compared, so an extra message fails the test just as a missing one does. The
// expected wording and the row and column numbers are therefore part of what is checked.
struct Lookup {
  const char* tag;
  Translation::Language language;
  QString expected;
};

TEST(ShippedTranslations, LookupsNormaliseTheTag) {
  const Lookup cases[] = {
      {"SAVE", Translation::Default, "Save"},
      {"save", Translation::Default, "Save"},
      {"  SaVe \t", Translation::Default, "Save"},
      {"FILE_READ", Translation::Default, "Failed to read from the file \"%NAME\"."},
      {"ON", Translation::Default, "on"},
      {"OFF", Translation::English, "off"},
      {"SPECIES_USED", Translation::Default, "Species \"%NAME\" is used: \"%OPTION\""},
      {"SCHEMES_DAT_MISSING_INFO", Translation::Default, "%FILE is needed to start the program"},
      {"MOL_DATA", Translation::Default, "File MOLNEW"},
      {"SAVE", Translation::German, "Speichern"},
      {"SAVE", Translation::Russian, QString::fromUtf8("Сохранить")},
      // Tags the table lacks come back normalised.
      {" no_such_tag ", Translation::Default, "NO_SUCH_TAG"},
      {" two words ", Translation::Default, "TWO WORDS"},
  };
  for (const Lookup& c : cases) {
    EXPECT_EQ(translator.translate(c.tag, c.language), c.expected) << c.tag;
  }
}

// Ids count from 0, so a tag inserted ahead of a checked one shifts every later number here.
TEST(ShippedTranslations, HoldsTheTagsInFileOrder) {
  EXPECT_EQ(translator.translationId("ON"), 0);
  EXPECT_EQ(translator.translationId("off"), 1);
  EXPECT_EQ(translator.translationId("FILE_READ"), 63);
  EXPECT_EQ(translator.translationId("SCHEMES_DAT_MISSING_INFO"), 88);
  EXPECT_EQ(translator.translationId("PRJ_REFUSED"), 89);
  EXPECT_EQ(translator.translationId("PRJ_INVALID"), 90);  // the texts of the window's mends follow
  EXPECT_EQ(translator.translationId("INP_SOURCE_NOTE"), 120);
  EXPECT_EQ(translator.translationId("NO_SUCH_TAG"), -1);
  // A blank tag gives -1 like an unknown one.
  EXPECT_EQ(translator.translationId("  "), -1);
}

TEST(ShippedTranslations, EveryTagHasThreeTexts) {
  // Loading the shipped table again reports nothing missing.
  MessageCapture capture;
  Translation table;
  ASSERT_TRUE(table.load(":/translate.xml"));
  EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();
  // Every tag of the master and of its continuation is loaded.
  int tags = 0;
  // The expected count comes from the source files by plain text search, so only tags spelled
  // exactly `<tag id="` are counted.
  for (const char* name : {"/translate.xml.in", "/translate_more.xml.in"}) {
    QFile master(QStringLiteral(TAVLEN_RES_DIR) + QLatin1String(name));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly)) << name;
    tags += master.readAll().count("<tag id=\"");
  }
  // A floor on the count shows that the search really matched the way the tags are written.
  EXPECT_GE(tags, 90);
  EXPECT_EQ(capture.debugs(), QStringList{QStringLiteral("Translation::load(). Loaded %1 translations").arg(tags)});
}

TEST(ShippedTranslations, ResourceIsUtf16WithByteOrderMark) {
  QFile file(":/translate.xml");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray head = file.read(4);
  // The length is given because the text holds a zero byte; without it the array would end after
  // three bytes. FF FE is the little-endian mark, and "<" follows as 3C 00.
  EXPECT_EQ(head, QByteArray("\xFF\xFE<\0", 4));
}

TEST(ShippedTranslations, EmptyTagWarnsAndGivesNothing) {
  for (const char* tag : {"", "   "}) {
    // A new capture for each tag, so each lookup must give exactly one warning.
    MessageCapture capture;
    EXPECT_EQ(translator.translate(tag), QString());
    EXPECT_EQ(capture.warnings(), QStringList{"Translation::translate(). Empty translation code!"});
  }
}

class TranslationLoad : public testsupport::InTempDir {
 protected:
  // Writes a table with the given body inside the root element.
  static QString table(const std::string& body) {
    // The declaration and the root element take a line each, so the body starts at row 3, which
    // the expected positions below rely on.
    testsupport::spit("t.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<translations>\n" +
                                   body + "</translations>\n");
    // Each call overwrites the same file, so a table must be loaded before the next is written.
    return "t.xml";
  }
};

TEST_F(TranslationLoad, TagWithoutIdLoadsAnEmptyTable) {
  Translation t;
  MessageCapture capture;
  // A tag without an id is skipped with a warning, yet the load succeeds with 0 entries, unlike
  // the tables in NoCountedTagFails.
  EXPECT_TRUE(t.load(table("<tag><en>x</en><de>y</de><ru>z</ru></tag>\n")));
  EXPECT_EQ(capture.warnings(),
            QStringList{"Translation::readNode(). No Name specified for TAG (row 3 , col 5 ). Skipped..."});
  EXPECT_EQ(capture.debugs(), QStringList{"Translation::load(). Loaded 0 translations"});
  EXPECT_EQ(t.translationId("X"), -1);
}

TEST_F(TranslationLoad, NoCountedTagFails) {
  for (const std::string body : {"", "<tag id=\"A\"/>\n<tag id=\"B\">  </tag>\n"}) {
    Translation t;
    MessageCapture capture;
    EXPECT_FALSE(t.load(table(body)));
    EXPECT_EQ(capture.criticals(),
              QStringList{"Translation::load(). No valid translations have been found."});
    // Tags without any text are passed over silently, with no warning for each missing language.
    EXPECT_TRUE(capture.warnings().isEmpty());
  }
}

TEST_F(TranslationLoad, RepeatedAndUnknownEntriesAreSkipped) {
  Translation t;
  MessageCapture capture;
  // " A " is trimmed and upper-cased to "A", so it repeats "a". Element names match in any case
  // too, as the last entry shows. The column is where the start tag ends: `<tag id=" A ">` is 14
  // characters long, hence col 14.
  ASSERT_TRUE(t.load(table("<tag id=\"a\"><en>first</en><de>d</de><ru>r</ru></tag>\n"
                           "<tag id=\" A \"><en>second</en><de>d</de><ru>r</ru></tag>\n"
                           "<Foo>x</Foo>\n"
                           "<TAG id=\"b\"><EN>bee</EN><fr>f</fr><de>d</de><ru>r</ru></TAG>\n")));
  EXPECT_EQ(capture.warnings(),
            (QStringList{
                "Translation::readNode(). Repeated Tag \"tag\" in TRANSLATIONS (row 4 , col 14 ). Skipped...",
                "Translation::readNode(). Uknown tag \"foo\" in TRANSLATIONS (row 5 , col 5 )",
                "Translation::readItem(). Uknown language id \"fr\" in TAG \"B\" (row 6 , col 28 )",
            }));
  EXPECT_EQ(capture.debugs(), QStringList{"Translation::load(). Loaded 2 translations"});
  EXPECT_EQ(t.translate("a"), "first");
  EXPECT_EQ(t.translate("B"), "bee");
  // Skipped entries use up no id: "b" is the fourth element but the second one kept.
  EXPECT_EQ(t.translationId("b"), 1);
}

TEST_F(TranslationLoad, MissingLanguageIsWarnedAndStaysEmpty) {
  Translation t;
  MessageCapture capture;
  ASSERT_TRUE(t.load(table("<tag id=\"SAVE\">\n<en> Save </en>\n<ru>r</ru>\n</tag>\n")));
  EXPECT_EQ(capture.warnings(),
            QStringList{"Translation::readNode(). No German translation found in TAG (row 3 , col 15 )."});
  EXPECT_EQ(t.translate("save"), " Save ");  // texts are taken untrimmed
  // A missing text does not fall back to English.
  EXPECT_EQ(t.translate("save", Translation::German), QString());
  EXPECT_EQ(t.translate("save", Translation::Russian), "r");
}

TEST_F(TranslationLoad, DefaultLanguageCanBeChangedButNotToDefault) {
  Translation t(table("<tag id=\"X\"><en>e</en><de>d</de><ru>r</ru></tag>\n"));
  EXPECT_EQ(t.translate("X"), "e");
  // Default stands for whichever language is set, so setting it to itself changes nothing.
  t.setDefaultLanguage(Translation::Default);
  EXPECT_EQ(t.translate("X"), "e");
  t.setDefaultLanguage(Translation::German);
  EXPECT_EQ(t.translate("X"), "d");
  EXPECT_EQ(t.translate("X", Translation::English), "e");
}

TEST_F(TranslationLoad, FailedLoadKeepsTheEarlierTable) {
  Translation t(table("<tag id=\"X\"><en>e</en><de>d</de><ru>r</ru></tag>\n"));
  {
    // The inner scope ends this capture before the next begins, as only one can be active.
    MessageCapture capture;
    EXPECT_FALSE(t.load("missing.xml"));
    EXPECT_EQ(capture.criticals(), QStringList{"Translation::load(). Cannot open \"missing.xml\""});
  }
  {
    // The unclosed tag shows up at the closing root element on row 3; the column and the parser's
    // own wording are left unchecked.
    testsupport::spit("bad.xml", "<translations>\n<tag id=\"Y\">\n</translations>\n");
    MessageCapture capture;
    EXPECT_FALSE(t.load("bad.xml"));
    ASSERT_EQ(capture.criticals().size(), 1);
    EXPECT_TRUE(capture.criticals()[0].startsWith("Translation::load(). XML Error (row 3 , col "))
        << capture.criticals()[0].toStdString();
  }
  // Neither a file that cannot be opened nor one that breaks off halfway may disturb the entries
  // already loaded.
  EXPECT_EQ(t.translate("X"), "e");
}

}  // namespace
