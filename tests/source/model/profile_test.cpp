// Stored profiles: made from an output step and its run-file block, encoded into project texts,
// chosen, removed and exported.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>

#include <cmath>
#include <cstring>
#include <limits>

#include "schemesupport.h"

namespace {

// Both marker lines are padded with blanks, ">DATA" to 80 columns and "<" to 76, so the tests can
// show that a stored block ends right at "<" and drops the padding behind it. The second time is
// the same for every step; that does no harm, because both numbers are reset when a profile is
// made.
QString dataBlock(const QString& time, const QString& body) {
  return ">DATA" + QString(75, ' ') + "\n> TIME (S) " + time + "    1.000000000000000021E-03\n" +
         body + "<" + QString(75, ' ') + "\n";
}

// One table row of right-aligned columns, 17 characters each. A longer text is not cut by
// rightJustified and would push the columns after it out of place.
QByteArray cells(const QStringList& items) {
  QByteArray r;
  for (const QString& s : items) r += s.rightJustified(17).toUtf8();
  return r + "\n";
}

// A test has to call finishedRun() before addProfile() can succeed; without results the project
// answers with code 2.
class Profiles : public ProjectTest {
 protected:
  // A finished run of three outputs of two grid points, with a block stored at each output.
  void finishedRun(int blocks = 3) {
    // The project must work in the current folder, because the two files below are written there
    // under relative names and importRaw() has to find them.
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
    QByteArray table = cells({"Time (s)", "r(m)", "T(K)"});
    // This leading section has a "<" of its own before the first ">DATA", so the end marker has to
    // be looked for after the start marker, not from the top of the file.
    QString run = ">INPUT DATA FROM PROGRAM TAVINP\n OPTIONS :\n<   \n";
    for (int s = 0; s < 3; ++s) {
      // The values tell step and point apart: step 2 has 302 at r = 0 and 1002 at r = 1. The fall
      // of r from 1.0 back to 0.0 marks the next output.
      table += cells({QString::number(s + 1) + ".0E-03", "0.0", QString::number(300 + s)});
      table += cells({QString::number(s + 1) + ".0E-03", "1.0", QString::number(1000 + s)});
      // With fewer blocks than outputs the table still has three steps, which gives a step that
      // exists in the results but has no block in the run file.
      if (s < blocks)
        run += dataBlock(QString(" %1.000E-03").arg(s + 1), QString(" step %1 values\n").arg(s));
    }
    ASSERT_TRUE(writeAll("fort.87", table));
    ASSERT_TRUE(writeAll("fort.3", run.toUtf8()));
    MessageCapture quiet;
    ASSERT_TRUE(project->importRaw());
  }
};

TEST_F(Profiles, MadeFromAStepOfAFinishedRun) {
  finishedRun();
  project->setName("RUN");
  {
    // Saving first sets the saved flag, so that its loss further down can be put down to
    // addProfile().
    MessageCapture quiet;
    ASSERT_TRUE(project->save("run.tavlen"));
  }
  ASSERT_TRUE(project->saved);
  // Created after the save, so the log holds the signals of addProfile() alone.
  SignalLog sig(project);
  MessageCapture log;
  ASSERT_EQ(project->addProfile("p", 2), 0);
  EXPECT_EQ(sig.names, QStringList({"changed", "profilesChanged"}));
  EXPECT_FALSE(project->saved) << "the project file holds its profiles";
  ASSERT_EQ(project->profiles.size(), 1);
  const Profile* p = project->getProfile(0);
  EXPECT_EQ(p->name, "p");
  // The step's own times, 3.000E-03 and 1.0E-03, are both replaced by zero; the rest of the block
  // is taken over up to and including "<".
  EXPECT_EQ(p->block, ">DATA" + QString(75, ' ') +
                          "\n> TIME (S)  0.000E+00     0.000E+00\n step 2 values\n<");
  ASSERT_EQ(p->fields.size(), 3);
  EXPECT_EQ(p->fields.at(0).name, "Time (s)");
  EXPECT_EQ(*p->fields.at(2).values, QVector<float>({302.0f, 1002.0f}));
  // The comparison stops after two lines, so whatever is logged after them is left open.
  EXPECT_EQ(log.debugs().mid(0, 2),
            QStringList({"Searching time step # 2 , Start with \">DATA\" , Stop with \"<\"",
                         "The profile # 2 has been found:"}));
  EXPECT_EQ(project->profileList(), QStringList({"p"}));
  EXPECT_EQ(project->getProfile(1), nullptr);
  EXPECT_EQ(project->getProfile(-1), nullptr);
}

TEST_F(Profiles, RefusalCodes) {
  EXPECT_EQ(project->addProfile("p", 0), 2);  // no finished run
  // Three steps in the table but two blocks in the run file: step 3 fails on the number of steps,
  // step 2 on the search for its block, and both give code 3.
  finishedRun(2);
  SignalLog sig(project);
  MessageCapture log;
  EXPECT_EQ(project->addProfile("   ", 0), 11);
  EXPECT_EQ(project->addProfile("p", 3), 3);   // as many as there are steps
  EXPECT_EQ(project->addProfile("p", -1), 3);
  EXPECT_EQ(project->addProfile("p", 2), 3);   // the run file holds two blocks only
  EXPECT_TRUE(log.debugs().contains("I was unable to find the profile # 2"));
  const QString start = o.settings.profilestart;
  // Step 0 has a block and would be accepted, so the code 10 comes from the markers alone: first a
  // start equal to the end, then an empty start.
  o.settings.profilestart = o.settings.profileend;
  EXPECT_EQ(project->addProfile("p", 0), 10);
  o.settings.profilestart.clear();
  EXPECT_EQ(project->addProfile("p", 0), 10);
  o.settings.profilestart = start;
  EXPECT_TRUE(project->profiles.isEmpty());
  EXPECT_TRUE(sig.names.isEmpty());

  // Called without the project, newProfile() shows its own codes: 9 for a null pointer, 1 for
  // results or a text that are empty.
  Profile direct;
  const QString text = "x";
  QVector<OutData> none;
  EXPECT_EQ(direct.newProfile("d", nullptr, &text, 0, ">DATA", "<"), 9);
  EXPECT_EQ(direct.newProfile("d", &project->outData, nullptr, 0, ">DATA", "<"), 9);
  EXPECT_EQ(direct.newProfile("d", &none, &text, 0, ">DATA", "<"), 1);
  const QString empty;
  EXPECT_EQ(direct.newProfile("d", &project->outData, &empty, 0, ">DATA", "<"), 1);
  // A start marker without an end marker after it gives no block.
  const QString open = ">DATA\n> TIME (S) 1.0\n no end";
  EXPECT_EQ(direct.newProfile("d", &project->outData, &open, 0, ">DATA", "<"), 3);
  EXPECT_TRUE(direct.fields.isEmpty());
}

TEST_F(Profiles, TimeLineIsResetOnlyUpToALineEnd) {
  finishedRun();
  struct Case {
    const char* text;
    const char* block;
  } cases[] = {
      {"a>DATA\n> time (s) 1.0E-3 2.0\nrest TIME x\n<", ">DATA\n> time (S)  0.000E+00     0.000E+00\nrest TIME x\n<"},
      {">DATA no time at all <", ">DATA no time at all <"},
      {">DATA TIME 5.0 <", ">DATA TIME 5.0 <"},  // no line end after it
      {">DATA TIME\n<", ">DATA TIME\n<"},          // nothing between TIME and the line end
      {">DATA\r\nTIME 7\r\n<", ">DATA\r\nTIME (S)  0.000E+00     0.000E+00\r\n<"},
  };
  // In the first case the "a" before the marker is dropped, "time" is matched in any case and
  // keeps its spelling, and the later "TIME x" stays, since one time line is reset. In the last
  // case the carriage return already counts as the line end and is kept.
  for (const Case& c : cases) {
    Profile p;
    const QString text = QString::fromLatin1(c.text);
    MessageCapture quiet;
    ASSERT_EQ(p.newProfile("n", &project->outData, &text, 0, ">DATA", "<"), 0) << c.text;
    EXPECT_EQ(p.block, c.block) << c.text;
  }
}

TEST_F(Profiles, RemovingAndSelecting) {
  finishedRun();
  MessageCapture quiet;
  // All four come from step 0, as the names are enough to follow the order.
  for (const char* n : {"a", "b", "c", "d"}) ASSERT_EQ(project->addProfile(n, 0), 0);
  SignalLog sig(project);
  EXPECT_TRUE(project->selectProfile(2));
  // "c" moves from index 2 to 1 when "a" goes.
  project->removeProfile(0);  // a profile before the selected one
  EXPECT_EQ(project->profileList(), QStringList({"b", "c", "d"}));
  EXPECT_TRUE(project->selectProfile(-1));
  EXPECT_FALSE(project->selectProfile(3));  // equal to the count
  project->removeProfile(3);
  project->removeProfile(-1);
  // These two signals belong to the removal of "a"; selecting and the removals at 3 and -1, both
  // out of range, send none.
  EXPECT_EQ(sig.names, QStringList({"changed", "profilesChanged"}));
  EXPECT_TRUE(project->selectProfile(1));
  project->removeProfile(1);  // the selected one
  EXPECT_EQ(project->profileList(), QStringList({"b", "d"}));
  // The list is now "b", "d", so index 1 is "d".
  EXPECT_TRUE(project->selectProfile(1));
  project->removeProfile(0);
  // "d" stays selected, now at index 0: selecting index 1 fails and keeps it.
  EXPECT_FALSE(project->selectProfile(1));
  project->removeProfile(0);
  EXPECT_FALSE(project->selectProfile(0));  // an empty list
  // A negative index means no profile, which can be chosen even when the list is empty.
  EXPECT_TRUE(project->selectProfile(-5));
}

TEST_F(Profiles, EncodingRoundTripKeepsEveryBit) {
  Profile p;
  p.name = "Profile";
  p.block = ">DATA\nTIME\n<";
  const float values[] = {0.1f, -0.0f, 1e-45f, std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::infinity(), 300.0f,
                          std::numeric_limits<float>::quiet_NaN()};
  p.fields.append({"Time (s)", new QVector<float>(std::begin(values), std::end(values))});
  p.fields.append({"empty", new QVector<float>()});
  // A missing vector is written like an empty one and comes back as an empty vector, not as null,
  // so the check below may dereference it.
  p.fields.append({"no vector", nullptr});
  const QString text = p.encode();
  ASSERT_FALSE(text.isEmpty());
  MessageCapture log;
  QVector<Profile*> back = Profile::decode(text + "\n");  // stray characters are skipped
  ASSERT_EQ(back.size(), 1);
  const Profile* q = back.first();
  EXPECT_EQ(q->name, p.name);
  EXPECT_EQ(q->block, p.block);
  ASSERT_EQ(q->fields.size(), 3);
  EXPECT_EQ(q->fields.at(1).name, "empty");
  EXPECT_TRUE(q->fields.at(2).values->isEmpty());
  ASSERT_EQ(q->fields.at(0).values->size(), 7);
  // The bytes are compared because == would not do: NaN is unequal to itself, and -0.0f equals
  // 0.0f. Widening a float to double and narrowing it again loses nothing.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(std::memcmp(&q->fields.at(0).values->at(i), &values[i], sizeof(float)), 0) << i;
  EXPECT_EQ(log.debugs(), QStringList({"Loaded 1 profiles."}));
  // The profiles that decode() returns belong to the caller.
  qDeleteAll(back);

  // The layout: name, block, count, fields, then the end marker 0x0000FFFF.
  const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
  // A text is its length in bytes, then UTF-16 with the high byte first: "Profile" has 7
  // characters, hence 14 bytes or 0x0E.
  EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("0000000E00500072006F00660069006C0065")));
  EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("0000FFFF")));
  EXPECT_NE(bytes.indexOf(QByteArray::fromHex("00000007" "3FB99999A0000000")), -1);  // 0.1f widened
}

TEST_F(Profiles, DamagedOrEmptyEncodings) {
  Profile p;
  {
    MessageCapture log;
    EXPECT_TRUE(p.encode().isEmpty());
    EXPECT_EQ(log.warnings(), QStringList({"Profile::encode(). Cannot Encode profile: No profile "
                                           "name has been specified."}));
  }
  p.name = "n";
  EXPECT_TRUE(p.encode().isEmpty());  // no block
  p.block = "b";
  EXPECT_TRUE(p.encode().isEmpty());  // no fields
  p.fields.append({"f", new QVector<float>({1.0f, 2.0f})});
  const QByteArray good = QByteArray::fromBase64(p.encode().toLatin1());
  // 6 bytes for the name, 6 for the block, 4 for the field count, 6 for the field's name, 4 for
  // the value count, 2 x 8 for the values and 4 for the end marker make 46. The cases below cut
  // and patch at these offsets, so a change of the layout has to move them too.
  ASSERT_EQ(good.size(), 46);

  // Damage ends the decoding with one warning, but profiles read completely before it are kept:
  // "second one cut" loses the end marker and two bytes of the last value and still returns the
  // first profile.
  struct Case {
    const char* name;
    QByteArray bytes;
    int profiles;
    const char* message;  // warning, or the debug line when none
  } cases[] = {
      {"empty", QByteArray(), 0, "Loaded 0 profiles."},
      {"two profiles", good + good, 2, "Loaded 2 profiles."},
      {"end marker", good.left(good.size() - 1) + '\xFE', 0,
       "Profile::decode(). Cannot decode, Source is corrupted (end marker)."},
      {"second one cut", good + good.left(good.size() - 6), 1,
       "Profile::decode(). Cannot decode, Source is corrupted (end marker)."},
      // name "n" and block "b" take 12 bytes, the field count 4, the field's name 6.
      {"field count beyond the bytes", good.left(12) + QByteArray::fromHex("7FFFFFFF") + good.mid(16), 0,
       "Profile::decode(). Cannot decode, Source is corrupted (header)."},
      {"value count beyond the bytes", good.left(22) + QByteArray::fromHex("7FFFFFF0") + good.mid(26),
       0, "Profile::decode(). Cannot decode, Source is corrupted (end marker)."},
      {"negative value count", good.left(22) + QByteArray::fromHex("FFFFFFFF") + good.mid(26), 0,
       "Profile::decode(). Cannot decode, Source is corrupted (end marker)."},
      {"no name", QByteArray::fromHex("00000000 00000002 0062 00000000 0000FFFF"), 0,
       "Profile::decode(). Cannot decode, Source is corrupted (header)."},
  };
  for (const Case& c : cases) {
    MessageCapture log;
    QVector<Profile*> list = Profile::decode(QString::fromLatin1(c.bytes.toBase64()));
    EXPECT_EQ(list.size(), c.profiles) << c.name;
    // Warnings take precedence, so a damaged source is judged by its warning and the debug line is
    // looked at when there is none.
    const QStringList said = log.warnings().isEmpty() ? log.debugs() : log.warnings();
    EXPECT_EQ(said, QStringList({c.message})) << c.name;
    qDeleteAll(list);
  }
}

TEST_F(Profiles, ExportAndRename) {
  Profile p;
  MessageCapture log;
  // The file name is good here, so the refusal is due to the missing fields.
  EXPECT_FALSE(p.exportData("p.tsv"));
  p.name = "p";
  p.fields.append({"r(m)", new QVector<float>({0.0f, 0.5f, 1.0f})});
  p.fields.append({"T(K)", new QVector<float>({300.0f, 1234567.0f})});  // one value short
  EXPECT_FALSE(p.exportData(" "));
  EXPECT_FALSE(p.exportData("no/such/folder/p.tsv"));
  ASSERT_TRUE(p.exportData("p.tsv"));
  // Numbers are written with six significant digits, so 1234567 becomes 1.23457e+06; unlike
  // encode(), the export does not keep exact values. The missing third temperature leaves an empty
  // cell behind its tab.
  EXPECT_EQ(readAll("p.tsv"), "r(m)\tT(K)\n0\t300\n0.5\t1.23457e+06\n1\t\n");
  EXPECT_EQ(log.warnings(),
            QStringList({"Profile::exportData(). Profile is empty.",
                         "Profile::exportData(). File name is not specified.",
                         "Profile::exportData(). Failed to open the file \"" +
                             QDir::current().absoluteFilePath("no/such/folder/p.tsv") + "\"."}));
  // A blank name is ignored and the old one stays; otherwise the blanks around a name are trimmed.
  p.setName("   ");
  EXPECT_EQ(p.name, "p");
  p.setName(" renamed ");
  EXPECT_EQ(p.name, "renamed");
}

TEST_F(Profiles, StoredInTheProjectFile) {
  finishedRun();
  MessageCapture quiet;
  project->setName("P");
  for (const char* n : {"a", "b", "c"}) ASSERT_EQ(project->addProfile(n, 1), 0);
  project->addExtra("PROFILES_DATAextra", "");  // read as a profile text, removed on saving
  ASSERT_TRUE(project->save("p.tavlen"));
  const auto profileTexts = [this] {
    QStringList ids;
    for (const QString& id : project->getExtrasList())
      if (id.startsWith("PROFILES_DATA")) ids << id;
    return ids;
  };
  EXPECT_EQ(profileTexts(), QStringList({"PROFILES_DATA_0", "PROFILES_DATA_1", "PROFILES_DATA_2"}));
  project->removeProfile(1);
  // An empty name saves to the file used before, p.tavlen, which is loaded again below. The texts
  // are numbered anew from 0, so "c" moves to PROFILES_DATA_1 and no PROFILES_DATA_2 is left to
  // bring back a removed profile.
  ASSERT_TRUE(project->save(""));
  EXPECT_EQ(profileTexts(), QStringList({"PROFILES_DATA_0", "PROFILES_DATA_1"}));

  SignalLog sig(project);
  ASSERT_TRUE(project->load("p.tavlen"));
  EXPECT_EQ(project->profileList(), QStringList({"a", "c"}));
  // "c" was made from step 1, hence 301 and 1001; "a" came from the same step, so their blocks are
  // equal.
  EXPECT_EQ(*project->getProfile(1)->fields.at(2).values, QVector<float>({301.0f, 1001.0f}));
  EXPECT_EQ(project->getProfile(1)->block, project->getProfile(0)->block);
  EXPECT_EQ(project->selectProfile(5), false);
  EXPECT_EQ(sig.count("profilesChanged"), 3);  // two clearings and the loading
  EXPECT_EQ(project->status, Project::Finished);
}

}  // namespace
