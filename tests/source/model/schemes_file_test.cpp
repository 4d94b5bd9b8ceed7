// The binary schemes file: layout, checks of each record, merging and removing schemes.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>

#include "schemesupport.h"

namespace {

// Writes schemes-file records field by field; a sum delta spoils a record's sum.
class Records {
 public:
  // Fixing the stream version pins the encoding: a QString goes out as a big-endian byte count and
  // UTF-16 code units, and a null string as the count FFFFFFFF.
  Records() : s(&bytes, QIODevice::WriteOnly) { s.setVersion(QDataStream::Qt_5_3); }

  // The count is written as given and is not tied to the number of scheme() calls, so a test can
  // announce more schemes than follow.
  Records& head(const QString& magic, qint32 version, quint32 count) {
    s << magic << version << count;
    return *this;
  }
  // Writes only a scheme's header. The caller must follow it with ns species, nn nodes and nt
  // texts, in that order. The sum is taken in quint32, so huge counts wrap instead of overflowing
  // a signed int; a non-zero delta makes the stored sum wrong.
  Records& scheme(const QString& name, const QString& desc, qint32 ns, qint32 nn, qint32 nt,
                  int delta = 0) {
    s << name << desc << ns << nn << nt
      << qint32(quint32(ns) + quint32(nn) + quint32(nt) + quint32(Scheme::checkSum(name)) +
                quint32(Scheme::checkSum(desc)) + quint32(delta));
    return *this;
  }
  // For "H2" the right sum is 0x48 + 0x32 = 0x7A; a delta of 1 stores 0x7B.
  Records& species(const QString& name, int delta = 0) {
    s << name << qint32(Scheme::checkSum(name) + delta);
    return *this;
  }
  // A node whose parent equals its own id stands at the top level. Both bools count as 1 in the
  // sum when true.
  Records& node(qint32 id, const QString& name, bool group, qint32 parent, const QString& option,
                const QString& value, bool enabled = true) {
    s << id << name << group << parent << option << value << enabled
      << qint32(id + parent + Scheme::checkSum(name) + (group ? 1 : 0) + Scheme::checkSum(option) +
                Scheme::checkSum(value) + (enabled ? 1 : 0));
    return *this;
  }
  // Writes a version 3 text record. The altered length enters the stored field and the sum alike,
  // so with lengthDelta the sum still holds and only the comparison of length and text can refuse
  // the record.
  Records& text3(const QString& id, const QString& desc, const QString& file, quint16 flags,
                 const QString& text, int lengthDelta = 0) {
    // Counted in UTF-16 code units, unlike the byte count that QDataStream puts before the text:
    // "x" has length 1 but a byte count of 2.
    const qint32 length = text.size() + lengthDelta;
    s << id << desc << file << qint16(flags) << length << text
      << qint32(Scheme::checkSum(id) + length + Scheme::checkSum(desc) + Scheme::checkSum(file) +
                flags + Scheme::checkSum(text));
    return *this;
  }
  // The version 2 form of a text record: id, length, text and sum only.
  Records& text2(const QString& id, const QString& text) {
    s << id << qint32(text.size()) << text
      << qint32(Scheme::checkSum(id) + text.size() + Scheme::checkSum(text));
    return *this;
  }
  // ASSERT_TRUE returns from this helper only; after a failed write the calling test runs on.
  void writeTo(const QString& file) { ASSERT_TRUE(writeAll(file, bytes)); }

  // Must stay declared before s: members are built in declaration order, and s takes the address
  // of bytes.
  QByteArray bytes;
  // Public so that tests can append raw fields which the methods above would not produce.
  QDataStream s;
};

// The file of one scheme "A" ("d"; species H2; group G holding option node T bound to TE with
// the value 1; text INP with the file name INP, flags 3 and the text x).
QByteArray workedExampleBytes() {
  // Magic, version and count fill bytes 0 to 25 and the scheme header 26 to 53, with the sum 1 + 2
  // + 1 + 65 + 100 = 0xA9. Then come the species (12 bytes), G (28), T (34) and INP (40), 168 in
  // all. G names itself as parent and has an empty option and a null value; its sum is 1 + 71 + 1
  // + 1 + 1 = 0x4B.
  return QByteArray::fromHex(
      "0000000E00540041005600" "4C0045004E0047"
      "00000003" "00000001"
      "000000020041" "000000020064"
      "00000001" "00000002" "00000001" "000000A9"
      "0000000400480032" "0000007A"
      "00000001" "000000020047" "01" "00000001" "00000000" "FFFFFFFF" "01" "0000004B"
      "00000002" "000000020054" "00" "00000001" "0000000400540045" "000000020031" "01"
      "00000122"
      "00000006004900" "4E0050" "00000000" "00000006004900" "4E0050" "0003" "00000001"
      "000000020078" "0000024A");
}

using SchemesFile = CatalogueTest;

TEST_F(SchemesFile, WorkedExampleIsWrittenByteForByte) {
  Scheme s(&o);
  s.name = "A";
  s.description = "d";
  ASSERT_TRUE(s.addSpecies("H2"));
  SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
  SchemeNode* t = s.addOption(o.getOption("TE"), g, nullptr, true);
  t->name = "T";
  t->value = "1";
  t->enabled = true;
  // The expected bytes hold a single text record, so INP has to be the only extra.
  s.extras.clear();
  SchemeExtra inp;
  inp.id = "INP";
  // Empty but not null: it must be written as the count 00000000, where a null string would give
  // FFFFFFFF.
  inp.description = QStringLiteral("");
  inp.fileName = "INP";
  inp.text = "x";
  inp.flags = 3;
  s.extras.append(inp);

  // Both recorders start after the scheme is built, so they see only what save() itself emits and
  // logs.
  SignalLog sig(&s);
  MessageCapture log;
  // The blanks around the name are dropped: the file is then read back as "example.dat".
  ASSERT_TRUE(s.save(" example.dat "));
  const QByteArray expected = workedExampleBytes();
  ASSERT_EQ(expected.size(), 168);
  EXPECT_EQ(readAll("example.dat").toHex(), expected.toHex());
  EXPECT_TRUE(s.saved);
  EXPECT_EQ(sig.names, QStringList({"changed"}));
  // The file did not exist yet: the read before the write says so.
  EXPECT_EQ(log.criticals(), QStringList({"Scheme::loadAll(). Cannot read file \"example.dat\""}));
  EXPECT_TRUE(log.debugs().contains(
      "Scheme Data File \"example.dat\" has been successfully written."));
}

TEST_F(SchemesFile, WorkedExampleReadsBack) {
  ASSERT_TRUE(writeAll("example.dat", workedExampleBytes()));
  MessageCapture log;
  // The returned schemes belong to the caller, hence the qDeleteAll at the end.
  QVector<Scheme*> list = Scheme::loadAll(" example.dat ", &o);
  ASSERT_EQ(list.size(), 1);
  Scheme* s = list.first();
  EXPECT_EQ(s->name, "A");
  EXPECT_EQ(s->description, "d");
  EXPECT_TRUE(s->saved);
  EXPECT_EQ(s->species, QStringList({"H2"}));
  // The file has two node records but one top-level node, since T hangs below G.
  ASSERT_EQ(s->nodes.size(), 1);
  const SchemeNode* g = s->nodes.first();
  EXPECT_EQ(g->id, 1);
  EXPECT_EQ(g->name, "G");
  EXPECT_TRUE(g->isGroup);
  EXPECT_TRUE(g->enabled);
  EXPECT_TRUE(g->value.isNull());
  ASSERT_EQ(g->children.size(), 1);
  const SchemeNode* t = g->children.first();
  EXPECT_EQ(t->name, "T");
  EXPECT_EQ(t->option, o.getOption("TE"));
  EXPECT_EQ(t->value, "1");
  EXPECT_EQ(t->parent, g);
  // The loaded scheme has four seeded texts of its own; INP matches none of them and is appended,
  // so one text record in the file yields five extras.
  EXPECT_EQ(s->getExtrasList(),
            QVector<QString>({"CUSTOM_INP", "MECHANISM", "MOL_DATA", "THERM_DATA", "INP"}));
  EXPECT_EQ(s->extras.last().text, "x");
  EXPECT_EQ(s->extras.last().flags, 3);
  EXPECT_EQ(log.debugs(),
            QStringList({"Opened Schemes File ver. 3: \"example.dat\"",
                         "Scheme \"A\" has been loaded: 2 nodes, 1 species, 5 extras.",
                         "Successfully loaded 1 schemes"}));

  // Written again, the file carries the seeded texts as further records.
  ASSERT_TRUE(s->save("again.dat"));
  const QByteArray again = readAll("again.dat");
  // Offset 46 is the text count in the first scheme header: 18 bytes of magic, 8 for version and
  // count, 12 for the two strings, 8 for the species and node counts. It was 1 in the original
  // bytes and is now 5.
  EXPECT_EQ(again.mid(46, 4).toHex(), "00000005");
  qDeleteAll(list);
}

TEST_F(SchemesFile, NullAndEmptyTextsStayApart) {
  Scheme s(&o);
  s.name = "N";
  s.description = QStringLiteral("");
  SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
  s.addOption(o.getOption("TE"), g, nullptr, true)->value = QStringLiteral("");
  s.addOption(o.getOption("NT"), g, nullptr, true)->value = QString();
  s.addExtra("EMPTY", QStringLiteral(""));
  s.addExtra("NULL", QString());
  MessageCapture quiet;
  ASSERT_TRUE(s.save("n.dat"));
  QVector<Scheme*> list = Scheme::loadAll("n.dat", &o);
  ASSERT_EQ(list.size(), 1);
  Scheme* r = list.first();
  EXPECT_TRUE(r->description.isEmpty());
  EXPECT_FALSE(r->description.isNull());
  // Ids follow the order of adding: G is 1, the TE node 2 and the NT node 3.
  EXPECT_FALSE(r->getNode(2)->value.isNull());
  EXPECT_TRUE(r->getNode(2)->value.isEmpty());
  EXPECT_TRUE(r->getNode(3)->value.isNull());
  EXPECT_FALSE(r->getExtra("EMPTY")->text.isNull());
  EXPECT_TRUE(r->getExtra("NULL")->text.isNull());
  // Null and empty both sum to 0, so the check sum cannot tell them apart; only the stored byte
  // count carries the difference.
  EXPECT_EQ(Scheme::checkSum(QString()), 0);
  EXPECT_EQ(Scheme::checkSum(QStringLiteral("")), 0);
  qDeleteAll(list);
}

TEST_F(SchemesFile, CheckSumWrapsAround) {
  EXPECT_EQ(Scheme::checkSum("AB"), 65 + 66);
  EXPECT_EQ(Scheme::checkSum(QString(QChar(0xFFFF))), 0xFFFF);
  // 65,538 code units of 0xFFFF overflow 32 bits.
  const QString big(65538, QChar(0xFFFF));
  // 65,537 such units add up to exactly 2^32 - 1, so 65,538 is the smallest count that wraps, here
  // to 65,534.
  EXPECT_EQ(Scheme::checkSum(big), static_cast<int>(quint32(65538) * 0xFFFFu));
}

TEST_F(SchemesFile, SavingReplacesSchemesOfTheSameNameWithoutRegardToCase) {
  MessageCapture quiet;
  Scheme upper(&o);
  upper.name = "ABC";
  upper.description = "old";
  ASSERT_TRUE(upper.save("s.dat"));
  Scheme other(&o);
  other.name = "Other";
  ASSERT_TRUE(other.save("s.dat"));
  Scheme lower(&o);
  lower.name = "abc";
  lower.description = "new";
  // "abc" replaces the stored "ABC", name included, and takes over its place ahead of "Other"
  // instead of going to the end.
  ASSERT_TRUE(lower.save("s.dat"));
  QVector<Scheme*> list = Scheme::loadAll("s.dat", &o);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.at(0)->name, "abc");
  EXPECT_EQ(list.at(0)->description, "new");
  EXPECT_EQ(list.at(1)->name, "Other");
  qDeleteAll(list);

  Scheme probe(&o);
  probe.dataFile = "s.dat";
  // Unlike save(), load() compares names with regard to case. The empty file name makes it fall
  // back on dataFile.
  EXPECT_FALSE(probe.load("ABC", ""));
  EXPECT_TRUE(probe.load("abc", ""));
  EXPECT_EQ(probe.description, "new");
  EXPECT_TRUE(probe.saved);
  EXPECT_EQ(probe.dataFile, "s.dat");
  EXPECT_TRUE(quiet.warnings().contains(
      "Scheme::load(). Scheme \"ABC\" is not found in \"s.dat\""));
}

TEST_F(SchemesFile, EveryMatchingRecordIsReplaced) {
  Records r;
  // Built by hand, because save() would replace "x" by "X" and never leave two names that differ
  // only in case.
  r.head("TAVLENG", 3, 2).scheme("x", "1", 0, 0, 0).scheme("X", "2", 0, 0, 0);
  r.writeTo("two.dat");
  Scheme s(&o);
  s.name = "x";
  s.description = "3";
  MessageCapture log;
  ASSERT_TRUE(s.save("two.dat"));
  QVector<Scheme*> list = Scheme::loadAll("two.dat", &o);
  // The duplicates are not merged: each matching record is overwritten in place, which leaves two
  // equal schemes. The log names each one as it stood in the file.
  ASSERT_EQ(list.size(), 2);
  for (Scheme* l : list) {
    EXPECT_EQ(l->name, "x");
    EXPECT_EQ(l->description, "3");
  }
  qDeleteAll(list);
  EXPECT_EQ(log.debugs().filter("Replacing scheme"),
            QStringList({"Replacing scheme \"x\" in \"two.dat\"",
                         "Replacing scheme \"X\" in \"two.dat\""}));
}

TEST_F(SchemesFile, MagicAndVersion) {
  struct Case {
    const char* magic;
    qint32 version;
    const char* critical;
    // True for the versions below 2, which are refused with a critical message but still reach the
    // closing summary; a wrong magic or a version above 3 ends the reading earlier.
    bool noneFound;  // "No valid schemes found." logged
  } cases[] = {
      {"TAVLENG", 4, "Cannot load Schemes File: file version 4 is higher than the programme supports 3",
       false},
      {"TAVLENG", -1,
       "Cannot load Schemes File: file version 4294967295 is higher than the programme supports 3",
       false},
      {"TAVLENG", 1, "Cannot load data file: uknown file version 1", true},
      {"TAVLENG", 0, "Cannot load data file: uknown file version 0", true},
      {"TAVLENX", 3, "Cannot load Schemes File: File is corrupt or wrong.", false},
  };
  for (const Case& c : cases) {
    Records r;
    // The scheme record itself is valid, so an empty result is due to the magic or version alone.
    // The version -1 is stored as FFFFFFFF and reported as the unsigned 4294967295.
    r.head(c.magic, c.version, 1).scheme("A", "", 0, 0, 0);
    r.writeTo("v.dat");
    MessageCapture log;
    EXPECT_TRUE(Scheme::loadAll("v.dat", &o).isEmpty()) << c.version;
    EXPECT_EQ(log.criticals(), QStringList({c.critical})) << c.version;
    EXPECT_EQ(log.debugs().contains("No valid schemes found."), c.noneFound) << c.version;
  }
  // Version 2 files are read (text records without description, file name and flags).
  Records r;
  // "custom_inp" finds the seeded CUSTOM_INP without regard to case, while "MINE" matches nothing
  // and becomes a new extra.
  r.head("TAVLENG", 2, 1).scheme("V2", "", 0, 0, 2).text2("custom_inp", "kw").text2("MINE", "m");
  r.writeTo("v2.dat");
  MessageCapture quiet;
  QVector<Scheme*> list = Scheme::loadAll("v2.dat", &o);
  ASSERT_EQ(list.size(), 1);
  const SchemeExtra* inp = list.first()->getExtra("CUSTOM_INP");
  ASSERT_NE(inp, nullptr);
  EXPECT_EQ(inp->text, "kw");  // only the text replaced
  EXPECT_EQ(inp->fileName, "INP");
  EXPECT_EQ(inp->description, "Inp file");
  EXPECT_EQ(inp->flags, 3);
  const SchemeExtra& mine = list.first()->extras.last();
  EXPECT_EQ(mine.id, "MINE");
  // Fields that a version 2 record lacks stay null or 0 in a new extra.
  EXPECT_TRUE(mine.description.isNull());
  EXPECT_TRUE(mine.fileName.isNull());
  EXPECT_EQ(mine.flags, 0);
  qDeleteAll(list);
}

TEST_F(SchemesFile, NodeRecordsThatCannotBePlacedAreDropped) {
  Records r;
  r.head("TAVLENG", 3, 1).scheme("N", "", 0, 6, 0);
  // All six records have right sums, so only the placing decides. Nodes 2, 4 and 5 go, which
  // leaves G with the child H and H with node 6. A dropped record is still read to its end, or the
  // ones after it would be misread.
  r.node(1, "G", true, 1, "", "")
      .node(2, "", false, 1, "NOSUCH", "1")      // unknown option: dropped
      .node(3, "H", true, 1, "NOSUCH", "")       // a group keeps its place anyway
      .node(4, "Lost", true, 77, "", "")         // no parent 77
      .node(5, "", false, 4, "TE", "2")          // its parent was dropped
      .node(6, "", false, 3, "NT", "3");
  r.writeTo("n.dat");
  MessageCapture log;
  QVector<Scheme*> list = Scheme::loadAll("n.dat", &o);
  ASSERT_EQ(list.size(), 1);
  Scheme* s = list.first();
  ASSERT_EQ(s->nodes.size(), 1);
  EXPECT_EQ(s->nodes.first()->children.size(), 1);
  EXPECT_EQ(s->getNode(3)->children.size(), 1);
  EXPECT_EQ(s->getNode(6)->parent, s->getNode(3));
  EXPECT_EQ(s->getNode(6)->option, o.getOption("NT"));
  // The group with the unknown option "NOSUCH" gives no warning; only the option node 2 does.
  EXPECT_EQ(log.warnings(),
            QStringList({"Scheme::_loadNodes(). Cannot load Node # 2 , \"\" . Uknown Option \"NOSUCH\"",
                         "Scheme::_loadNodes(). Cannot load Node # 4 , \"Lost\" . It refers to "
                         "non-existing parent # 77 . Skipped.",
                         "Scheme::_loadNodes(). Cannot load Node # 5 , \"\" . It refers to "
                         "non-existing parent # 4 . Skipped."}));
  qDeleteAll(list);
}

TEST_F(SchemesFile, RecordsWithBadSumsOrLengthsAreSkipped) {
  Records r;
  r.head("TAVLENG", 3, 1).scheme("R", "", 2, 1, 2);
  // Only the first species is spoilt. "O2" must survive, which shows that a bad sum costs one
  // record and not the rest of the list.
  r.species("H2", 1).species("O2");
  // Written raw because node() takes no delta; the right sum would be 1 + 71 + 1 + 1 + 1 = 75.
  r.s << qint32(1) << QString("G") << true << qint32(1) << QString("") << QString() << true
      << qint32(12345);  // node sum spoilt
  // BAD claims length 4 for the three units of "abc" with a sum that agrees with the 4, so the
  // length check alone rejects it.
  r.text3("BAD", "", "", 0, "abc", 1).text3("GOOD", "g", "", 1, "abc");
  r.writeTo("r.dat");
  MessageCapture log;
  QVector<Scheme*> list = Scheme::loadAll("r.dat", &o);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.first()->species, QStringList({"O2"}));
  EXPECT_TRUE(list.first()->nodes.isEmpty());
  EXPECT_FALSE(list.first()->hasExtra("BAD"));
  EXPECT_TRUE(list.first()->hasExtra("GOOD"));
  EXPECT_EQ(log.warnings(),
            QStringList({"Scheme::_loadAllpecies(). Cannot load Species, file is corrupt.",
                         "Scheme::_loadNodes(). Cannot Load Node, file is corrupt.",
                         "Scheme::_loadExtras(). Cannot load an Extra Data, file is corrupt."}));
  qDeleteAll(list);
}

TEST_F(SchemesFile, ADamagedHeaderStopsTheReading) {
  Records r;
  r.head("TAVLENG", 3, 3)
      .scheme("One", "", 0, 0, 0)
      .scheme("Two", "", 0, 0, 0, 1)
      .scheme("Three", "", 0, 0, 0);
  r.writeTo("h.dat");
  MessageCapture log;
  Scheme s(&o);
  s.name = "New";
  // save() first reads the schemes already in the file and writes them back together with its own.
  // The header of "Two" fails its sum, so its record counts cannot tell where "Three" begins and
  // reading ends there. "Three" is therefore gone from the rewritten file too.
  ASSERT_TRUE(s.save("h.dat"));
  // Schemes are numbered from 0 in this message, so # 1 is "Two".
  EXPECT_TRUE(log.warnings().contains("Cannot Load scheme # 1 : file is corrupt."));
  QVector<Scheme*> list = Scheme::loadAll("h.dat", &o);
  QStringList names;
  for (Scheme* l : list) names << l->name;
  EXPECT_EQ(names, QStringList({"One", "New"}));
  qDeleteAll(list);
}

TEST_F(SchemesFile, TruncatedFilesAndHugeCountsCreateNothingFromBeyondTheEnd) {
  const QByteArray whole = workedExampleBytes();
  MessageCapture quiet;
  // Tries every cut from 0 to 167 bytes. Even with only the last byte missing, the scheme is not
  // returned, so a scheme whose records run past the end is dropped whole.
  for (int n = 0; n < whole.size(); ++n) {
    ASSERT_TRUE(writeAll("t.dat", whole.left(n)));
    QVector<Scheme*> list = Scheme::loadAll("t.dat", &o);
    EXPECT_TRUE(list.isEmpty()) << n;
    qDeleteAll(list);
  }
  // One good scheme, then a header that announces far more records than the file holds.
  Records r;
  r.head("TAVLENG", 3, 0x7FFFFFFF).scheme("Good", "", 1, 0, 0).species("N2");
  // The three counts sum to 0x17FFFFFD0 and wrap, so the header passes its own sum check; the
  // reader has to stop at the end of the data and not rely on the counts.
  r.scheme("Huge", "", 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFF0);
  r.s << QString("H2") << qint32(0x7FFFFFFF);  // a byte count far beyond the file as well
  r.writeTo("huge.dat");
  QVector<Scheme*> list = Scheme::loadAll("huge.dat", &o);
  // "Good" was complete before the damage and is kept, although the announced number of schemes is
  // never reached.
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.first()->name, "Good");
  EXPECT_EQ(list.first()->species, QStringList({"N2"}));
  qDeleteAll(list);
}

TEST_F(SchemesFile, DeletingSchemes) {
  MessageCapture log;
  Scheme a(&o);
  a.name = "A";
  Scheme b(&o);
  b.name = "B";
  ASSERT_TRUE(a.save("d.dat"));
  ASSERT_TRUE(b.save("d.dat"));
  Scheme c(&o);
  c.name = "C";
  // Removing a scheme that is not in the file counts as success and leaves only a warning.
  EXPECT_TRUE(c.deleteFromFile("d.dat"));
  EXPECT_TRUE(log.warnings().contains(
      "Scheme::deleteSchemeFromFile(). Scheme \"C\" doesn't exist in data file \"d.dat\""));

  Scheme lowerA(&o);
  lowerA.name = "a";
  // Deleting matches names like save(), without regard to case: "a" removes "A".
  EXPECT_TRUE(lowerA.deleteFromFile("d.dat"));
  QVector<Scheme*> list = Scheme::loadAll("d.dat", &o);
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.first()->name, "B");
  qDeleteAll(list);

  b.dataFile = "d.dat";
  // An empty argument falls back on dataFile. "B" is the last scheme left, so the file itself is
  // removed instead of being kept with no schemes.
  EXPECT_TRUE(b.deleteFromFile(""));
  EXPECT_FALSE(QFile::exists("d.dat"));
  Scheme nofile(&o);
  nofile.name = "X";
  // A blank name counts as none, and with no dataFile set there is nothing to fall back on.
  EXPECT_FALSE(nofile.deleteFromFile("  "));
  EXPECT_TRUE(log.criticals().contains("Scheme::deleteSchemeFromFile(). Data File is not specified"));
}

TEST_F(SchemesFile, RefusalsWithoutNameOrFile) {
  Scheme s(&o);
  MessageCapture log;
  // The name is checked before anything is written, so x.dat must not come into being.
  EXPECT_FALSE(s.save("x.dat"));
  s.name = "S";
  EXPECT_FALSE(s.save("  "));
  EXPECT_FALSE(s.load("", "x.dat"));
  EXPECT_FALSE(s.load("S", ""));
  EXPECT_TRUE(Scheme::loadAll(" ", &o).isEmpty());
  // The list is compared whole: each refused call logs exactly one message and never gets as far
  // as a "Cannot read file" error.
  EXPECT_EQ(log.criticals(),
            QStringList({"Scheme::save(). Scheme name is not specified.",
                         "Scheme::save(). Scheme \"S\" : Data File is not specified",
                         "Scheme::load(). Scheme Name is not specified.",
                         "Scheme::load(). Scheme \"S\"  Data file is not specified.",
                         "Scheme::loadAll(). Data file is not specified."}));
  EXPECT_FALSE(QFile::exists("x.dat"));
}

}  // namespace
