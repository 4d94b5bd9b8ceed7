// The scheme model: tree operations, species with their boundary options, named texts and the
// developer's test scheme.
#include <gtest/gtest.h>

#include <cstdio>

#include "schemesupport.h"

namespace {

using SchemeTree = CatalogueTest;

// Names of a node list in order ("name#id" for groups, "OPTION#id" for option nodes).
QString shape(const QVector<SchemeNode*>& list) {
  QStringList parts;
  for (const SchemeNode* n : list) {
    // A group shows its name and an option node the name of its option, with "?" where it has
    // none. Children follow in square brackets through the same function, so order, nesting and
    // ids are all compared as one string: "A#1[B#2[TE#40]] C#1".
    QString p = n->isGroup ? n->name : (n->option ? n->option->name : QStringLiteral("?"));
    p += QLatin1Char('#') + QString::number(n->id);
    if (!n->children.isEmpty()) p += QLatin1Char('[') + shape(n->children) + QLatin1Char(']');
    parts << p;
  }
  return parts.join(QLatin1Char(' '));
}

TEST_F(SchemeTree, IdsAreTheLargestPlusOneAndReusedAfterDeletion) {
  Scheme s(&o);
  // The arguments after the name are the parent, a sibling and whether to go after that sibling. A
  // null parent means the top level, and a null sibling puts the node at the end of the list.
  SchemeNode* a = s.addGroup("A", nullptr, nullptr, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->id, 1);
  SchemeNode* b = s.addGroup("B", a, nullptr, true);
  SchemeNode* te = s.addOption(o.getOption("TE"), b, nullptr, true);
  SchemeNode* c = s.addGroup("C", nullptr, nullptr, true);
  EXPECT_EQ(b->id, 2);
  EXPECT_EQ(te->id, 3);
  EXPECT_EQ(c->id, 4);
  // Ids count across the whole tree, also inside nested groups.
  c->id = 1;
  // Ids are written straight into the nodes here, so C now shares id 1 with A and the largest, 40,
  // sits two levels down. The next group must get 40 + 1 = 41, which neither a count of nodes nor
  // the id of the last top-level node would give.
  te->id = 40;
  EXPECT_EQ(s.addGroup("D", nullptr, nullptr, true)->id, 41);
  SchemeNode* d = s.getNode(41);
  // The node has to leave the tree before it is deleted, or the scheme would keep a pointer to
  // freed memory. With 41 gone the largest id is 40 again, so E gets 41.
  ASSERT_TRUE(s.removeNode(d));
  delete d;
  EXPECT_EQ(s.addGroup("E", nullptr, nullptr, true)->id, 41);
  EXPECT_EQ(shape(s.nodes), "A#1[B#2[TE#40]] C#1 E#41");
}

TEST_F(SchemeTree, GroupNamesAreTrimmedAndUniqueAmongSiblings) {
  Scheme s(&o);
  SchemeNode* a = s.addGroup("  A  ", nullptr, nullptr, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "A");
  EXPECT_TRUE(a->isGroup);
  EXPECT_TRUE(a->enabled);
  EXPECT_EQ(a->option, nullptr);
  EXPECT_TRUE(a->value.isNull());

  MessageCapture log;
  EXPECT_EQ(s.addGroup("   ", nullptr, nullptr, true), nullptr);
  EXPECT_EQ(s.addGroup("A", nullptr, nullptr, true), nullptr);
  EXPECT_NE(s.addGroup("a", nullptr, nullptr, true), nullptr);  // names compare with case
  EXPECT_NE(s.addGroup("A", a, nullptr, true), nullptr);        // another parent
  // The whole list is compared, so the lower-case "a" and the "A" under another parent must be
  // accepted without a message. The scheme has no name yet, hence the empty quotes in both texts.
  EXPECT_EQ(log.criticals(),
            QStringList({"Scheme::addGroup(). Scheme \"\" : Group Name is empty.",
                         "Scheme::addGroup(). Scheme \"\" : Group Name \"A\" is not unique within "
                         "its parent node."}));
}

TEST_F(SchemeTree, OptionNodes) {
  Scheme s(&o);
  s.name = "S";
  SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
  SchemeNode* h = s.addGroup("H", g, nullptr, true);
  OOption* te = o.getOption("TE");
  SchemeNode* n = s.addOption(te, h, nullptr, true);
  ASSERT_NE(n, nullptr);
  EXPECT_FALSE(n->isGroup);
  // An option node starts disabled and carries the default value of its option, whereas a new
  // group starts enabled with a null value.
  EXPECT_FALSE(n->enabled);
  EXPECT_TRUE(n->name.isEmpty());
  EXPECT_EQ(n->value, te->defaultValue);
  EXPECT_EQ(n->parent, h);
  EXPECT_TRUE(s.hasOption(te));
  EXPECT_FALSE(s.hasOption(o.getOption("NT")));
  EXPECT_FALSE(s.hasOption(nullptr));

  MessageCapture log;
  // TE sits under H, itself under G, and the new place would be the top level. The search for a
  // duplicate therefore has to cover the whole tree, not just the list being added to.
  EXPECT_EQ(s.addOption(te, nullptr, nullptr, true), nullptr);  // set already, at depth 2
  EXPECT_EQ(s.addOption(nullptr, g, nullptr, true), nullptr);
  EXPECT_EQ(log.criticals(),
            QStringList({"Scheme::addOption(). Scheme \"S\" : the Option \"TE\"  already exists",
                         "Scheme::addOption(). Scheme \"S\" : Null pointer provided for the "
                         "Option."}));
  // An option the catalogue does not know is never refused.
  ASSERT_TRUE(s.addSpecies("H2"));
  // The look-up ignores case: the species H2 created the option BCL_H2. It belongs to the scheme
  // and not to the catalogue, so two nodes may refer to it.
  OOption* own = s.getOption("bcl_h2");
  ASSERT_NE(own, nullptr);
  EXPECT_NE(s.addOption(own, g, nullptr, true), nullptr);
  EXPECT_NE(s.addOption(own, g, nullptr, true), nullptr);
}

TEST_F(SchemeTree, InsertionPlacesAndSignals) {
  Scheme s(&o);
  SchemeNode* a = s.addGroup("A", nullptr, nullptr, true);
  SchemeNode* b = s.addGroup("B", nullptr, nullptr, true);
  SchemeNode* inner = s.addGroup("I", a, nullptr, true);
  // The log is attached after the first three groups are in, and it is emptied before each case,
  // so it holds the signals of one insertion at a time.
  SignalLog sig(&s);
  struct Case {
    const char* name;
    SchemeNode* sibling;
    bool after;
    const char* expected;
    const char* signal;
  } cases[] = {
      {"X", b, true, "A#1[I#3] B#2 X#4", "nodeAboutToAdd(2)"},         // after the last
      {"Y", a, false, "Y#5 A#1[I#3] B#2 X#4", "nodeAboutToAdd(0)"},    // before the first
      {"Z", inner, false, "Y#5 A#1[I#3] B#2 X#4 Z#6", "nodeAboutToAdd(4)"},  // not in this list
      {"W", a, true, "Y#5 A#1[I#3] W#7 B#2 X#4 Z#6", "nodeAboutToAdd(2)"},
  };
  // The cases build on one another: each expected shape contains the nodes added before it, so
  // they can't be reordered or run alone. The number in the first signal is the index the node
  // will take: W goes after A, which is at index 1, and so gets 2. Z names a sibling from inside
  // A, so it is appended at index 4 and its "before" is ignored.
  for (const Case& c : cases) {
    sig.names.clear();
    ASSERT_NE(s.addGroup(c.name, nullptr, c.sibling, c.after), nullptr) << c.name;
    EXPECT_EQ(shape(s.nodes), c.expected) << c.name;
    // Listeners hear of the insertion before the list changes and again after it; "changed" comes
    // last, once the tree is complete.
    EXPECT_EQ(sig.names, QStringList({c.signal, "nodeAdded", "changed"})) << c.name;
  }
  EXPECT_FALSE(s.saved);
}

TEST_F(SchemeTree, RemoveNodeDetachesWithoutDeleting) {
  Scheme s(&o);
  SchemeNode* a = s.addGroup("A", nullptr, nullptr, true);
  SchemeNode* b = s.addGroup("B", a, nullptr, true);
  // Adding the groups has cleared the flag. Setting it again lets the checks below tell a call
  // that changes the scheme from one that is refused.
  s.saved = true;
  SignalLog sig(&s);
  // This node names A as its parent but is not among the children of A. Removal has to look for it
  // in the list and refuse, with no signal and without touching the saved flag.
  SchemeNode stranger;
  stranger.parent = a;
  EXPECT_FALSE(s.removeNode(&stranger));
  EXPECT_FALSE(s.removeNode(nullptr));
  EXPECT_TRUE(sig.names.isEmpty());
  EXPECT_TRUE(s.saved);

  EXPECT_TRUE(s.removeNode(b));
  EXPECT_EQ(sig.names, QStringList({"nodeAboutToRemove", "nodeRemoved", "changed"}));
  EXPECT_EQ(b->parent, a);  // left as it was
  EXPECT_TRUE(a->children.isEmpty());
  EXPECT_FALSE(s.saved);
  // A removed node belongs to the caller. Its parent pointer still names A, so it can't be used to
  // tell whether the node is in the tree.
  delete b;
}

TEST_F(SchemeTree, MoveNode) {
  Scheme s(&o);
  s.name = "S";
  SchemeNode* a = s.addGroup("A", nullptr, nullptr, true);
  SchemeNode* b = s.addGroup("B", a, nullptr, true);
  SchemeNode* c = s.addGroup("C", b, nullptr, true);
  SchemeNode* te = s.addOption(o.getOption("TE"), c, nullptr, true);
  SchemeNode* d = s.addGroup("D", nullptr, nullptr, true);

  MessageCapture log;
  struct Refusal {
    SchemeNode* node;
    SchemeNode* parent;
    const char* message;
  } refusals[] = {
      {a, c, "Scheme::moveNode(). Scheme \"S\" : Node # 1 ( \"A\" ) Cannot be parent for its parent \"C\""},
      {a, a, "Scheme::moveNode(). Scheme \"S\" : Node # 1 ( \"A\" ) Cannot be parent for its parent \"A\""},
      {d, te, "Scheme::moveNode(). Scheme \"S\" : Error moving Node # 5 . Parent is not a group."},
  };
  // C is two levels below A, so moving A there would close a loop and cut the whole branch off
  // from the top level. The check has to follow the full chain of parents, and a node counts as
  // its own descendant here.
  for (const Refusal& r : refusals) EXPECT_FALSE(s.moveNode(r.node, r.parent, nullptr, true));
  // A null node is refused without a message: the log compared below holds just the three texts of
  // the table.
  EXPECT_FALSE(s.moveNode(nullptr, d, nullptr, true));
  QStringList expected;
  for (const Refusal& r : refusals) expected << r.message;
  EXPECT_EQ(log.criticals(), expected);
  // The shape is as it was, so a refused move must be turned down before the node is taken out of
  // its old list.
  EXPECT_EQ(shape(s.nodes), "A#1[B#2[C#3[TE#4]]] D#5");

  SignalLog sig(&s);
  ASSERT_TRUE(s.moveNode(b, d, nullptr, true));
  EXPECT_EQ(shape(s.nodes), "A#1 D#5[B#2[C#3[TE#4]]]");
  EXPECT_EQ(b->parent, d);
  // A move is a removal followed by an insertion, so "changed" is sent twice. D had no children,
  // which makes the new index 0. The branch below B travels with it and the ids stay the same.
  EXPECT_EQ(sig.names, QStringList({"nodeAboutToRemove", "nodeRemoved", "changed",
                                    "nodeAboutToAdd(0)", "nodeAdded", "changed"}));
  ASSERT_TRUE(s.moveNode(b, nullptr, a, false));
  EXPECT_EQ(shape(s.nodes), "B#2[C#3[TE#4]] A#1 D#5");
  EXPECT_EQ(s.getNode(4), te);
}

TEST_F(SchemeTree, LookupsAndRenaming) {
  Scheme s(&o);
  SchemeNode* a = s.addGroup("A", nullptr, nullptr, true);
  SchemeNode* b = s.addGroup("B", a, nullptr, true);
  SchemeNode* te = s.addOption(o.getOption("TE"), b, nullptr, true);
  EXPECT_EQ(s.getNode(3), te);
  // With a start node given, the search covers what lies below it at any depth: TE is found from A
  // through B.
  EXPECT_EQ(s.getNode(3, a), te);
  EXPECT_EQ(s.getNode(1, a), nullptr);  // the start itself is not compared
  EXPECT_EQ(s.getNode(9), nullptr);
  EXPECT_TRUE(s.hasChild(a, te));
  EXPECT_FALSE(s.hasChild(te, a));
  EXPECT_FALSE(s.hasChild(a, a));
  EXPECT_FALSE(s.hasChild(nullptr, a));

  s.saved = true;
  SignalLog sig(&s);
  MessageCapture log;
  // The new name is trimmed before it is compared. An equal name counts as success but changes
  // nothing: no signal, the saved flag stays set, and only a debug message is written.
  EXPECT_TRUE(s.changeGroupName(a, "  A "));
  EXPECT_TRUE(sig.names.isEmpty());
  EXPECT_TRUE(s.saved);
  EXPECT_FALSE(s.changeGroupName(te, "X"));
  EXPECT_FALSE(s.changeGroupName(a, "  "));
  EXPECT_FALSE(s.changeGroupName(nullptr, "X"));
  EXPECT_TRUE(s.changeGroupName(b, "A"));  // siblings are not checked here
  EXPECT_EQ(b->name, "A");
  // Of the five calls above just the renaming of B altered the scheme, so one signal is all there
  // may be.
  EXPECT_EQ(sig.names, QStringList({"changed"}));
  EXPECT_EQ(log.criticals(), QStringList({"Scheme.changeGroupName(). Node is not a group.",
                                          "Scheme.changeGroupName(). New Name is empty.",
                                          "Scheme.changeGroupName(). Node is a null pointer."}));
  EXPECT_EQ(log.debugs(),
            QStringList({"Scheme.changeGroupName(). The New Name is equal to the Old Name."}));
}

TEST_F(SchemeTree, NamesAndDataFile) {
  Scheme s(&o);
  s.name = "N";
  s.description = "D";
  s.saved = true;
  SignalLog sig(&s);
  // Both texts are trimmed first and then equal the old ones, so the call succeeds without a
  // signal. The next call differs in the description alone, and that is enough for one.
  EXPECT_TRUE(s.setName(" N ", "D "));
  EXPECT_TRUE(sig.names.isEmpty());
  EXPECT_TRUE(s.setName("N", " E "));
  EXPECT_EQ(s.description, "E");
  EXPECT_EQ(sig.names, QStringList({"changed"}));
  EXPECT_TRUE(s.setName(" ", "E"));  // the two-text form sets an empty name too
  EXPECT_TRUE(s.name.isEmpty());
  {
    MessageCapture log;
    EXPECT_FALSE(s.setName("  "));
    // The form with one text refuses a blank name, unlike the form with two texts just above.
    EXPECT_EQ(log.criticals(), QStringList({"Scheme.setName: Scheme Name cannot be empty."}));
  }
  sig.names.clear();
  EXPECT_TRUE(s.setName(" M "));
  EXPECT_EQ(s.name, "M");
  EXPECT_TRUE(s.setName("M"));
  EXPECT_TRUE(s.setDataFile(" f.dat "));
  EXPECT_TRUE(s.setDataFile("f.dat"));
  EXPECT_EQ(s.dataFile, "f.dat");
  // Four calls succeeded but two of them repeated the value already held, so one signal comes from
  // the name and one from the data file.
  EXPECT_EQ(sig.names, QStringList({"changed", "changed"}));
}

TEST_F(SchemeTree, ClearKeepsOnlyTheDataFile) {
  Scheme s(&o);
  s.addGroup("A", nullptr, nullptr, true);
  s.addSpecies("H2");
  s.setName("N", "D");
  // The field is assigned directly because setDataFile would send a signal of its own; the log is
  // attached later in any case.
  s.dataFile = "keep.dat";
  s.saved = true;
  SignalLog sig(&s);
  s.clear();
  EXPECT_TRUE(s.nodes.isEmpty());
  // The texts taken from the catalogue when the scheme was made go too, not only those added
  // later. A cleared scheme therefore has fewer texts than a new one.
  EXPECT_TRUE(s.extras.isEmpty());
  EXPECT_TRUE(s.species.isEmpty());
  EXPECT_TRUE(s.ownOptions.isEmpty());
  EXPECT_TRUE(s.name.isEmpty());
  EXPECT_TRUE(s.description.isEmpty());
  EXPECT_EQ(s.dataFile, "keep.dat");
  EXPECT_FALSE(s.saved);
  EXPECT_EQ(sig.names, QStringList({"changed", "extrasChanged"}));
}

TEST_F(SchemeTree, CopyRebindsOwnOptionsAndDropsUnknownOnes) {
  Scheme source(&o);
  source.setName("Src", "Desc");
  ASSERT_TRUE(source.addSpecies("O2"));
  SchemeNode* g = source.addGroup("G", nullptr, nullptr, true);
  SchemeNode* bc = source.addOption(source.getOption("BCL_O2"), g, nullptr, true);
  bc->value = "0.23";
  bc->enabled = true;
  source.addOption(o.getOption("TE"), g, nullptr, true)->value = "2.0E-3";
  // An option node whose option the copy cannot find, with a subtree below it.
  static OOption foreign;
  foreign.name = "NOSUCH";
  // The catalogue has no option of this name, so the source accepts the node. The copy can find it
  // neither among its own options nor in the catalogue.
  SchemeNode* lost = source.addOption(&foreign, nullptr, nullptr, true);
  SchemeNode* below = new SchemeNode;
  below->id = 99;
  below->isGroup = true;
  below->name = "below";
  below->parent = lost;
  // The child is linked by hand, with an id of its own. Neither it nor its parent may show up in
  // the copy: a node that can't be copied takes its whole branch with it.
  lost->children.append(below);
  source.addExtra("MINE", "text");

  Scheme copy(&o);
  copy.dataFile = "own.dat";
  SignalLog sig(&copy);
  MessageCapture log;
  copy.copy(&source);
  EXPECT_EQ(copy.name, "Src");
  EXPECT_EQ(copy.description, "Desc");
  EXPECT_EQ(copy.dataFile, "own.dat");
  EXPECT_EQ(copy.species, QStringList({"O2"}));
  // The copied nodes keep their ids and order, while node 4 and the group below it are left out.
  EXPECT_EQ(shape(copy.nodes), "G#1[BCL_O2#2 TE#3]");
  const SchemeNode* n = copy.getNode(2);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->option, copy.getOption("BCL_O2"));
  // The node must point to the option the copy created for its own O2. A pointer to the option of
  // the source would be left hanging once the source frees its options. TE, checked below, comes
  // from the catalogue and is shared by both schemes.
  EXPECT_NE(n->option, bc->option);
  EXPECT_TRUE(copy.ownOptions.contains(n->option));
  EXPECT_EQ(n->value, "0.23");
  EXPECT_TRUE(n->enabled);
  EXPECT_EQ(n->parent, copy.getNode(1));
  EXPECT_EQ(copy.getNode(3)->option, o.getOption("TE"));
  EXPECT_EQ(copy.getExtrasList(), source.getExtrasList());
  EXPECT_FALSE(copy.saved);
  EXPECT_TRUE(log.debugs().contains(
      "Scheme::_copyNodes(). Cannot copy node 4 \"\" because it referes to a non-existing option."));
  // How often "changed" is sent is left open here. The two "extrasChanged" are counted, and one of
  // them has to be the very last signal, when the copy is complete.
  EXPECT_EQ(sig.without({"changed"}), QStringList({"extrasChanged", "extrasChanged"}));
  EXPECT_EQ(sig.names.last(), "extrasChanged");
}

TEST_F(SchemeTree, PrintDump) {
  Scheme s(&o);
  SchemeNode* g = s.addGroup("G", nullptr, nullptr, true);
  s.addOption(o.getOption("TE"), g, nullptr, true);
  // The option is taken away after the node is in the tree, to reach the branch of the dump that
  // prints a placeholder instead of reading through a null pointer.
  s.addOption(o.getOption("NT"), nullptr, nullptr, true)->option = nullptr;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  s.print(f);
  // A stream that was written to must be repositioned before it is read, and the text starts at
  // the beginning of the file.
  std::rewind(f);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) out += buf;
  std::fclose(f);
  const std::string rule(80, '-');
  // Each level is indented by one blank, so TE inside G starts with a blank and the top-level node
  // 3 does not.
  EXPECT_EQ(out, rule + "\n#1 group: 'G' \n #2 option: 'TE'' \n#3 option: '< empty pointer >'' \n" +
                     rule + "\n");
}

// ---------------------------------------------------------------------------------------------

using Species = CatalogueTest;

TEST_F(Species, AddingNormalisesAndCreatesTwoOptions) {
  {
    Scheme given(&o);
    ASSERT_TRUE(given.addSpecies("AR", true));
    EXPECT_EQ(given.species, QStringList({"AR"})) << "a name of a keyword text keeps its spelling";
  }
  Scheme s(&o);
  s.saved = true;
  SignalLog sig(&s);
  ASSERT_TRUE(s.addSpecies("  h2o "));
  ASSERT_TRUE(s.addSpecies("ar"));
  ASSERT_TRUE(s.addSpecies("CH4"));
  EXPECT_EQ(s.species, QStringList({"H2O", "Ar", "CH4"})) << "in the order given";
  // Each species adds a pair, left boundary first: H2O has places 0 and 1, Ar has 2 and 3, CH4 has
  // 4 and 5. The checks below by index rely on this order.
  ASSERT_EQ(s.ownOptions.size(), 6);
  const OOption* left = s.ownOptions.at(0);
  const OOption* right = s.ownOptions.at(1);
  EXPECT_EQ(left->name, "BCL_H2O");
  EXPECT_EQ(right->name, "BCR_H2O");
  EXPECT_EQ(s.ownOptions.at(2)->name, "BCL_Ar");
  // The two options of a pair agree in all these fields; they differ in name, boundary type and
  // the opening words of the detail.
  for (const OOption* opt : {left, right}) {
    EXPECT_EQ(opt->type, 2);
    EXPECT_EQ(opt->index, -1);
    EXPECT_EQ(opt->text, "Mole fraction of H2O [-, normalised]");
    EXPECT_TRUE(opt->value.isEmpty());
    EXPECT_EQ(opt->defaultValue, "1.0");
    EXPECT_EQ(opt->inputMask, "#000.00");
    EXPECT_TRUE(opt->values.isEmpty());
  }
  EXPECT_EQ(left->configType, OOption::BoundaryLeft);
  EXPECT_EQ(right->configType, OOption::BoundaryRight);
  EXPECT_EQ(left->detail, "Left boundary conditions: Mole fraction of H2O [-, normalised]");
  EXPECT_EQ(right->detail, "Right boundary conditions: Mole fraction of H2O [-, normalised]");
  EXPECT_EQ(s.getOption(" bcr_h2o "), right);  // own options before the catalogue
  // Adding a species sends no signal and leaves the saved flag alone, so a caller that needs
  // either has to see to it itself.
  EXPECT_TRUE(sig.names.isEmpty());
  EXPECT_TRUE(s.saved);
}

TEST_F(Species, Refusals) {
  Scheme s(&o);
  ASSERT_TRUE(s.addSpecies("H2O"));
  MessageCapture log;
  EXPECT_FALSE(s.addSpecies("H2O"));
  EXPECT_FALSE(s.addSpecies(" h2o "));
  EXPECT_FALSE(s.addSpecies("Xq2"));
  EXPECT_FALSE(s.addSpecies("H2O+"));
  EXPECT_EQ(s.species, QStringList({"H2O"}));
  EXPECT_EQ(s.ownOptions.size(), 2);
  // The messages quote the name as typed, trimmed but not respelt: "h2o" is reported in lower case
  // although it matched H2O.
  EXPECT_EQ(log.warnings(),
            QStringList({"\"Species \\\"H2O\\\" is already in the list\"",
                         "\"Species \\\"h2o\\\" is already in the list\"",
                         "\"Species \\\"Xq2\\\" includes unknown elements\"",
                         "\"Species \\\"H2O+\\\" includes unknown elements\""}));
  // The duplicate test comes before the blanks inside the name are removed.
  EXPECT_TRUE(s.addSpecies("H 2O"));
  // "H 2O" did not match H2O while its blank was still there, and became H2O afterwards. The list
  // therefore holds the name twice, with two pairs of options.
  EXPECT_EQ(s.species, QStringList({"H2O", "H2O"}));
  EXPECT_EQ(s.ownOptions.size(), 4);
}

// Names as a mechanism gives them are taken whatever their letters (the preprocessor finds their
// elements in the thermodynamic data); typed ones must be spelt of elements.
TEST_F(Species, MechanismNamesAsGiven) {
  Scheme s(&o);
  MessageCapture log;
  for (const char* name : {"c12ket", "A1c2h-", "c6h112-4", "c10ket21"}) {
    EXPECT_TRUE(s.addSpecies(name, true)) << name;
    // The upper-case form is refused as a duplicate, because the comparison with the list ignores
    // case.
    EXPECT_FALSE(s.addSpecies(QString(name).toUpper())) << name;
  }
  // Passing true does not let every name through: this one is refused even as given, and the list
  // below stays at four names.
  EXPECT_FALSE(s.addSpecies("c10ket2-1", true));
  EXPECT_FALSE(s.addSpecies("Xq2"));
  EXPECT_EQ(s.species, QStringList({"c12ket", "A1c2h-", "c6h112-4", "c10ket21"}));
  EXPECT_EQ(log.warnings().filter("unknown elements").size(), 2);
}

TEST_F(Species, Lookups) {
  Scheme s(&o);
  s.addSpecies("N2");
  s.addSpecies("Ar");
  struct Case {
    const char* name;
    int index;
  } cases[] = {{"AR", 1}, {"ar", 1}, {"  Ar ", 1}, {"n2", 0}, {"O2", -1}, {"", -1}};
  for (const Case& c : cases) {
    // The index is the place in the order of adding. An unknown or empty name gives -1, and
    // hasSpecies must agree with that for each case.
    EXPECT_EQ(s.speciesIndex(c.name), c.index) << c.name;
    EXPECT_EQ(s.hasSpecies(c.name), c.index >= 0) << c.name;
  }
}

TEST_F(Species, RemovingOnlyWhenUnused) {
  Scheme s(&o);
  s.addSpecies("CH4");
  s.addSpecies("O2");
  // A node that uses one of the two options of the species is enough to keep the species from
  // being removed.
  SchemeNode* n = s.addOption(s.getOption("BCL_CH4"), nullptr, nullptr, true);
  s.saved = true;
  SignalLog sig(&s);
  {
    MessageCapture log;
    EXPECT_FALSE(s.removeSpecies(" ch4 "));
    EXPECT_EQ(log.debugs(),
              QStringList({"Species \"CH4\" is used: \"Left boundary conditions: Mole fraction of "
                           "CH4 [-, normalised]\""}));
    EXPECT_EQ(log.warnings(), QStringList({"Cannot delete species \"CH4\" because it is in use"}));
  }
  EXPECT_EQ(s.species, QStringList({"CH4", "O2"}));
  EXPECT_EQ(s.ownOptions.size(), 4);

  // The node has to go first: it points to an option that is dropped along with the species.
  ASSERT_TRUE(s.removeNode(n));
  delete n;
  sig.names.clear();
  s.saved = true;
  EXPECT_TRUE(s.removeSpecies("ch4"));
  EXPECT_EQ(s.species, QStringList({"O2"}));
  // Both options of CH4 are gone and the pair of O2 has moved to the front, so a position in this
  // list must not be kept across a removal.
  ASSERT_EQ(s.ownOptions.size(), 2);
  EXPECT_EQ(s.ownOptions.at(0)->name, "BCL_O2");
  EXPECT_EQ(s.ownOptions.at(1)->name, "BCR_O2");
  EXPECT_TRUE(s.removeSpecies("N2"));  // not listed: nothing to do
  EXPECT_TRUE(sig.names.isEmpty());
  EXPECT_TRUE(s.saved);
}

// ---------------------------------------------------------------------------------------------

using NamedTexts = CatalogueTest;

TEST_F(NamedTexts, ANewSchemeHoldsTheCatalogueFiles) {
  Scheme s(&o);
  struct Expected {
    const char* id;
    const char* file;
    const char* description;
  } expected[] = {{"CUSTOM_INP", "INP", "Inp file"},
                  {"MECHANISM", "MEC", "Mec file"},
                  {"MOL_DATA", "MOLNEW", "Molnew file"},
                  {"THERM_DATA", "THERMO", "Thermo file"}};
  ASSERT_EQ(s.extras.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const SchemeExtra& e = s.extras.at(i);
    EXPECT_EQ(e.id, expected[i].id);
    EXPECT_EQ(e.fileName, expected[i].file);
    EXPECT_EQ(e.description, expected[i].description);
    // 3 is Visible (1) and Editable (2) together. Texts added by id and text alone start with 0
    // instead.
    EXPECT_EQ(e.flags, 3);
  }
  EXPECT_TRUE(s.extras.at(0).text.isEmpty());
  EXPECT_TRUE(s.extras.at(1).text.isEmpty());
  // The records follow the order of the catalogue's files, so the same index finds the default
  // text. The first two start empty.
  EXPECT_EQ(s.extras.at(2).text, o.files.at(2).defaultText);
  EXPECT_FALSE(s.extras.at(3).text.isEmpty());
  EXPECT_EQ(s.extras.at(3).text, o.files.at(3).defaultText);
  EXPECT_FALSE(s.saved);
}

TEST_F(NamedTexts, AddingAndLookingUp) {
  Scheme s(&o);
  s.saved = true;
  SignalLog sig(&s);
  EXPECT_TRUE(s.addExtra(" settings ", "abc"));
  const SchemeExtra* e = s.getExtra("Settings");
  ASSERT_NE(e, nullptr);
  // The id is trimmed and put in upper case when it is stored, and look-ups do the same with what
  // they are given; that is why any spelling finds it.
  EXPECT_EQ(e->id, "SETTINGS");
  EXPECT_EQ(e->flags, 0);
  EXPECT_TRUE(e->hasFlag(SchemeExtra::NoFlags));
  EXPECT_TRUE(e->fileName.isEmpty());
  EXPECT_EQ(sig.names, QStringList({"changed", "extrasChanged"}));
  EXPECT_FALSE(s.saved);

  sig.names.clear();
  EXPECT_FALSE(s.addExtra("settings", "other"));
  SchemeExtra prepared;
  prepared.id = "  custom_inp ";
  prepared.text = "x";
  EXPECT_FALSE(s.addExtra(prepared));
  EXPECT_EQ(prepared.id, "CUSTOM_INP");  // the caller's record is normalised
  // Neither refused addition may send a signal, although the second has already rewritten the id
  // in the caller's record. The count stays at the four catalogue texts plus SETTINGS.
  EXPECT_TRUE(sig.names.isEmpty());
  EXPECT_EQ(s.extras.size(), 5);

  for (const char* id : {"settings", " SETTINGS ", "SeTtInGs"}) {
    EXPECT_TRUE(s.hasExtra(id)) << id;
    EXPECT_NE(s.getExtra(id), nullptr) << id;
    ASSERT_NE(s.pointerToExtra(id), nullptr) << id;
    EXPECT_EQ(*s.pointerToExtra(id), "abc");
  }
  EXPECT_EQ(s.getExtrasList(),
            QVector<QString>({"CUSTOM_INP", "MECHANISM", "MOL_DATA", "THERM_DATA", "SETTINGS"}));

  MessageCapture log;
  EXPECT_EQ(s.getExtra("none"), nullptr);
  EXPECT_EQ(s.pointerToExtra(" none "), nullptr);
  EXPECT_FALSE(s.setExtra("none", "t"));
  s.removeExtra("none");
  // Four calls were made but three messages are expected: removing a text that does not exist is
  // silently accepted.
  EXPECT_EQ(log.warnings(),
            QStringList({"Scheme::getExtra(). Extra Data with the name \"NONE\" doesn't exist.",
                         "Scheme::pointerToExtra(). Extra Data with the name \"NONE\" doesn't exist.",
                         "Scheme::setExtraData(). Extra Data with the name \"NONE\" doesn't exist."}));
  EXPECT_TRUE(sig.names.isEmpty());
}

TEST_F(NamedTexts, ReplacingAndRemoving) {
  Scheme s(&o);
  s.addExtra("A", "one");
  s.saved = true;
  SignalLog sig(&s);
  EXPECT_TRUE(s.setExtra(" a ", "one"));  // the same text still counts as a change
  EXPECT_EQ(sig.names, QStringList({"changed", "extrasChanged"}));
  EXPECT_FALSE(s.saved);

  // This is a copy, so the edits below do not reach the scheme until setExtra puts the record in
  // place of the old one.
  SchemeExtra rename = *s.getExtra("A");
  rename.id = "MECHANISM";
  {
    MessageCapture log;
    EXPECT_FALSE(s.setExtra("a", rename));
    EXPECT_EQ(log.warnings(), QStringList({"Scheme::setExtra(). Cannot replace \"A\" to "
                                           "\"MECHANISM\". New name is not unique!"}));
  }
  rename.id = "lower";
  rename.text = "two";
  rename.flags = 2;
  EXPECT_TRUE(s.setExtra("A", rename));
  // Replacing a record stores its id as given, whereas adding one puts it in upper case. A caller
  // must pass the id in upper case for the record to be found again.
  EXPECT_EQ(s.extras.last().id, "lower");
  EXPECT_EQ(s.extras.last().flags, 2);
  EXPECT_FALSE(s.hasExtra("lower"));  // look-ups use the upper-case key

  sig.names.clear();
  s.removeExtra(" mechanism ");
  EXPECT_EQ(sig.names, QStringList({"changed", "extrasChanged"}));
  EXPECT_EQ(s.getExtrasList(), QVector<QString>({"CUSTOM_INP", "MOL_DATA", "THERM_DATA", "lower"}));
}

TEST_F(NamedTexts, Flags) {
  struct Case {
    quint16 before;
    SchemeExtra::Flags flag;
    bool on;
    quint16 after;
  } cases[] = {
      {0, SchemeExtra::Visible, true, 1},  {0, SchemeExtra::Editable, true, 2},
      {3, SchemeExtra::Visible, false, 2}, {3, SchemeExtra::NoFlags, false, 3},
      {0, SchemeExtra::NoFlags, true, 0},  {0x8000, SchemeExtra::Editable, true, 0x8002},
  };
  // Only the bit of the given flag may change: 3 without Visible leaves 2, and 0x8000 with
  // Editable gives 0x8002, the unrelated high bit kept. NoFlags is 0 and so alters nothing, on or
  // off.
  for (const Case& c : cases) {
    SchemeExtra e;
    e.flags = c.before;
    e.setFlag(c.flag, c.on);
    EXPECT_EQ(e.flags, c.after) << c.before << " " << c.flag;
  }
  SchemeExtra e;
  EXPECT_TRUE(e.hasFlag(SchemeExtra::NoFlags));
  EXPECT_FALSE(e.hasFlag(SchemeExtra::Visible));
  e.flags = 2;
  // NoFlags is true only when no bit is set. A plain mask test would not do, because masking with
  // 0 gives 0 for any value.
  EXPECT_FALSE(e.hasFlag(SchemeExtra::NoFlags));
  EXPECT_FALSE(e.hasFlag(SchemeExtra::Visible));
  EXPECT_TRUE(e.hasFlag(SchemeExtra::Editable));
}

// ---------------------------------------------------------------------------------------------

using TestScheme = CatalogueTest;

TEST_F(TestScheme, FixedTree) {
  Scheme s(&o);
  // The scheme is filled first to show that createTest starts from an empty one: the old group,
  // the species with its options and the catalogue texts must all be gone.
  s.addGroup("Old", nullptr, nullptr, true);
  s.addSpecies("H2");
  SignalLog sig(&s);
  s.createTest();
  EXPECT_EQ(s.name, "TEST");
  EXPECT_EQ(s.description, "Scheme for Testing");
  EXPECT_TRUE(s.species.isEmpty());
  EXPECT_TRUE(s.ownOptions.isEmpty());
  EXPECT_TRUE(s.extras.isEmpty());
  EXPECT_FALSE(s.saved);
  // The first two signals are those that clear sends, and the third closes the building of the
  // tree. No node signals are sent in between, so a view has to reload on "changed".
  EXPECT_EQ(sig.names, QStringList({"changed", "extrasChanged", "changed"}));
  // The ids spell out the path: 224 is the fourth entry of the second subgroup of group 2.
  EXPECT_EQ(shape(s.nodes),
            "Group A#1[Group A.1#11[REVSIM#111 REGRID#112] Group A.2#12[T_IN#121 W_IN#122 "
            "W_OUT#123] Group A.3#13[T_OUT#131]] Group B#2[Group B.01#21[V_IN#211 V_OUT#212] "
            "Group B.02#22[J_IN#221 J_OUT#222 G_IN#223 G_OUT#224]] Group C#3[Group C.1#31["
            "ANALYSE#311] Group C.2#32[STOM#321] Group C.3#33[EXTRA#331]] Group D#4");
  const SchemeNode* n = s.getNode(224);
  ASSERT_NE(n, nullptr);
  // These option nodes carry a name of their own, unlike those made by addOption. The shape prints
  // the name of the option instead, so it needs a separate check.
  EXPECT_EQ(n->name, "___ B.2.4");
  EXPECT_EQ(n->parent->name, "Group B.02");
  EXPECT_TRUE(n->value.isEmpty());
  EXPECT_TRUE(s.getNode(211)->enabled);
  EXPECT_FALSE(s.getNode(311)->enabled);
  EXPECT_TRUE(s.hasOption(o.getOption("REVSIM")));
  EXPECT_TRUE(s.hasOption(o.getOption("EXTRA")));
  EXPECT_FALSE(s.hasOption(o.getOption("TPRO")));
  // The largest id is 331, from the last subgroup of group C, and not the 4 of the last top-level
  // group; the next is therefore 332.
  EXPECT_EQ(s.addGroup("New", nullptr, nullptr, true)->id, 332);
}

}  // namespace
