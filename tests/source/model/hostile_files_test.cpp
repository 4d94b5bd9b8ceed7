// Crafted project files and result tables: loading them never reads freed memory, never runs out
// of stack, takes time linear in the file and keeps no more values than the file holds.
#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <cstdio>
#include <functional>

#include "schemesupport.h"

namespace {

// A schemes file of one scheme, written record by record.
class SchemeFile {
 public:
  SchemeFile(const QStringList& species, qint32 nodes) : s(&bytes, QIODevice::WriteOnly) {
    s.setVersion(QDataStream::Qt_5_3);
    const QString name = "X", desc = "";
    s << QString("TAVLENG") << qint32(3) << quint32(1);
    s << name << desc << qint32(species.size()) << nodes << qint32(0)
      << qint32(species.size() + nodes + Scheme::checkSum(name) + Scheme::checkSum(desc));
    for (const QString& sp : species) s << sp << qint32(Scheme::checkSum(sp));
  }
  void node(qint32 id, bool group, qint32 parent, const QString& option = "",
            const QString& value = "") {
    const QString name = group ? QString("G%1").arg(id) : QString();
    s << id << name << group << parent << option << value << true
      << qint32(id + parent + Scheme::checkSum(name) + (group ? 1 : 0) + Scheme::checkSum(option) +
                Scheme::checkSum(value) + 1);
  }
  QByteArray bytes;
  QDataStream s;
};

// Nodes of a tree, all levels.
int countNodes(const QVector<SchemeNode*>& list) {
  int n = 0;
  for (const SchemeNode* node : list) n += 1 + countNodes(node->children);
  return n;
}

int deepest(const QVector<SchemeNode*>& list) {
  int d = 0;
  for (const SchemeNode* node : list) d = std::max(d, 1 + deepest(node->children));
  return d;
}

class HostileFiles : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(project->setPath(QDir::currentPath(), false));
  }
  // Values the project holds from the result table.
  qint64 storedValues() const {
    qint64 n = 0;
    for (const OutData& column : project->outData)
      for (const StepValues& step : column.steps) n += step.size();
    return n;
  }
};

// A group node whose option field names the scheme's own species option: every way in which a
// loaded scheme is copied and then dropped leaves the copy bound to its own options.
TEST_F(HostileFiles, GroupNamingTheOwnSpeciesOption) {
  SchemeFile f({"H2"}, 2);
  f.node(1, true, 1, "BCL_H2", "");
  f.node(2, false, 1, "BCR_H2", "0.5");
  ASSERT_TRUE(writeAll("own.tavlen", f.bytes));

  const struct {
    const char* what;
    std::function<void()> use;
  } cases[] = {
      {"project loaded, saved and loaded again",
       [this] {
         ASSERT_TRUE(project->load("own.tavlen"));
         ASSERT_TRUE(project->save("copy.tavlen"));
         ASSERT_TRUE(project->load("copy.tavlen"));
       }},
      {"project loaded, keyword file generated",
       [this] {
         ASSERT_TRUE(project->load("own.tavlen"));
         project->generateFiles();
       }},
      {"scheme loaded by name and saved",
       [this] {
         Scheme s(&o);
         ASSERT_TRUE(s.load("X", "own.tavlen"));
         ASSERT_TRUE(s.save("copy.dat"));
         ASSERT_TRUE(project->load("copy.dat"));
       }},
      {"saved over a file that holds it",
       [this] {
         ASSERT_TRUE(project->load("own.tavlen"));
         ASSERT_TRUE(project->save("own.tavlen"));  // the file's own record is replaced by a copy
         ASSERT_TRUE(project->load("own.tavlen"));
       }},
  };
  for (const auto& c : cases) {
    MessageCapture quiet;
    c.use();
    ASSERT_EQ(project->nodes.size(), 1) << c.what;
    const SchemeNode* group = project->nodes.first();
    EXPECT_TRUE(group->isGroup) << c.what;
    EXPECT_TRUE(project->ownOptions.contains(group->option)) << c.what;
    ASSERT_EQ(group->children.size(), 1) << c.what;
    EXPECT_TRUE(project->ownOptions.contains(group->children.first()->option)) << c.what;
    EXPECT_EQ(group->children.first()->option->name, "BCR_H2") << c.what;
  }
}

// Nested groups as deep as a file makes them: the reader keeps the first maxDepth levels and drops
// the rest with a message, so neither loading nor any later walk over the tree goes deeper.
TEST_F(HostileFiles, DeeplyNestedGroups) {
  const struct {
    int levels;
    int kept;
  } cases[] = {{Scheme::maxDepth, Scheme::maxDepth},
               {Scheme::maxDepth + 1, Scheme::maxDepth},
               {3000, Scheme::maxDepth},
               {10000, Scheme::maxDepth}};
  for (const auto& c : cases) {
    SchemeFile f({"H2"}, c.levels + 1);
    for (int id = 1; id <= c.levels; ++id) f.node(id, true, id == 1 ? 1 : id - 1);
    f.node(c.levels + 1, false, c.levels, "TE", "1.0");  // an option at the bottom
    ASSERT_TRUE(writeAll("deep.tavlen", f.bytes));

    MessageCapture log;
    ASSERT_TRUE(project->load("deep.tavlen")) << c.levels;
    EXPECT_EQ(countNodes(project->nodes), c.kept + (c.levels < Scheme::maxDepth ? 1 : 0))
        << c.levels;
    EXPECT_EQ(deepest(project->nodes), c.kept) << c.levels;
    const QStringList deeper = log.warnings().filter("is nested deeper than");
    if (c.levels >= Scheme::maxDepth) {
      ASSERT_EQ(deeper.size(), 1) << c.levels;
      EXPECT_EQ(
          deeper.first(),
          QString("Scheme::_loadNodes(). Cannot load Node # %1 , \"%2\" . It is nested deeper "
                  "than 100 levels. Skipped.")
              .arg(Scheme::maxDepth + 1)
              .arg(c.levels == Scheme::maxDepth ? "" : QString("G%1").arg(Scheme::maxDepth + 1)));
    }
    // Every walk over the loaded tree: keyword file, listing, writing and reading it back.
    project->generateFiles();
    std::FILE* sink = std::tmpfile();
    project->print(sink);
    std::fclose(sink);
    ASSERT_TRUE(project->save("again.tavlen")) << c.levels;
    ASSERT_TRUE(project->load("again.tavlen")) << c.levels;
    EXPECT_EQ(deepest(project->nodes), c.kept) << c.levels;
  }
}

// Many groups side by side load as they stand; parents are found by id, so the loader's work grows
// with the number of nodes alone.
TEST_F(HostileFiles, ManyGroupsSideBySide) {
  const int n = 10000;
  SchemeFile f({"H2"}, 2 * n);
  for (int id = 1; id <= n; ++id) {
    f.node(id, true, id);
    f.node(n + id, true, id);  // one group inside each
  }
  ASSERT_TRUE(writeAll("wide.tavlen", f.bytes));
  MessageCapture quiet;
  ASSERT_TRUE(project->load("wide.tavlen"));
  ASSERT_EQ(project->nodes.size(), n);
  EXPECT_EQ(countNodes(project->nodes), 2 * n);
  EXPECT_EQ(project->nodes.last()->children.first()->id, 2 * n);
}

// The result table keeps one value per cell of a row: a wide heading followed by lines that are
// no rows (empty, blank or short) adds nothing. Before, every line took a value for every column:
// 360 kB like the first case took gigabytes.
TEST_F(HostileFiles, ResultTableHoldsNoMoreValuesThanTheFile) {
  const auto heading = [](int columns) {
    QByteArray h;
    for (int i = 0; i < columns; ++i) h += QString("  c%1").arg(i).leftJustified(17).toUtf8();
    return h + "\n";
  };
  const auto row = [](int columns, double r) {
    QByteArray line;
    for (int i = 0; i < columns; ++i)
      line += QString(" %1").arg(i == 1 ? r : 1.0, 16, 'E', 9).toUtf8();
    return line + "\n";
  };
  const int wide = 10000;  // 170 kB of heading
  const struct {
    const char* what;
    QByteArray table;
    qint64 values;
    int skipped;  // lines named in the warning
  } cases[] = {
      {"wide heading, empty lines", heading(wide) + QByteArray(190000, '\n'), 0, 0},
      {"wide heading, blank lines",
       heading(wide) + QByteArray(4000, ' ') + "\n" + QByteArray(5000, '\n'), 0, 0},
      {"wide heading, short lines", heading(wide) + QByteArray(5000, 'x').replace("x", "0\n"), 0,
       5000},
      {"rows between empty and short lines",
       heading(3) + row(3, 0.0) + "\n\n" + row(3, 0.5) + "1\n" + row(3, 1.0) + row(3, 0.0).left(20),
       3 * 4, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeAll("fort.87", c.table));
    ASSERT_TRUE(writeAll("fort.3", "run file\n"));
    MessageCapture log;
    ASSERT_TRUE(project->importRaw()) << c.what;
    EXPECT_EQ(storedValues(), c.values) << c.what;
    const QStringList skipped = log.warnings().filter("no complete row");
    if (c.skipped == 0) {
      EXPECT_TRUE(skipped.isEmpty()) << c.what;
    } else {
      EXPECT_EQ(
          skipped,
          QStringList({QString("Project::_readOutData(). Skipped %1 lines of the result table that "
                               "are no complete row.")
                           .arg(c.skipped)}))
          << c.what;
    }
  }
  // The last case: three complete rows in two steps and the partial last line, read as it stands.
  ASSERT_EQ(project->outData.size(), 3);
  EXPECT_EQ(project->outData.at(1).steps.size(), 2);
  EXPECT_EQ(project->outData.at(1).steps.at(0).size(), 3);
  EXPECT_EQ(project->outData.at(1).steps.at(1).size(), 1);
  EXPECT_FLOAT_EQ(project->outData.at(2).steps.at(1).first(), 0.0f);
}

// The raw import copies the table into the project line by line, each line up to its first NUL
// byte (the rest of such a line goes with its line end).
TEST_F(HostileFiles, RawImportKeepsLinesUpToTheirFirstNul) {
  const QByteArray h = QString("  Time (s)").leftJustified(17).toUtf8() +
                       QString("  r(m)").leftJustified(17).toUtf8();
  ASSERT_TRUE(writeAll("fort.87", h + "\n" + QByteArray("ab\0cd\nef\n\0\ngh", 13)));
  ASSERT_TRUE(writeAll("fort.3", QByteArray("run\0 file\n", 10)));
  MessageCapture quiet;
  ASSERT_TRUE(project->importRaw());
  EXPECT_EQ(project->getExtra("OUTPUT_DATA")->text, QString::fromUtf8(h) + "\nabef\ngh");
  EXPECT_EQ(project->getExtra("COMPUT_DATA")->text, "run");
}

}  // namespace
