// The option catalogue: groups of keywords with their editors, defaults and menus, the element
// symbols of species names, the project's input files, the run's programs and run settings.
#ifndef OPTIONS_H
#define OPTIONS_H

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <cstdio>
#include <optional>

#include "model/stablevector.h"

class QDomNode;

// One menu entry of an option.
struct OValue {
  int index = 0;
  QString value;  // written to the INP file; may be empty
  QString text;   // shown in the menu
  QString detail;
};

// One keyword of the INP file.
struct OOption {
  enum ConfigType { Option = 1, Condition = 2, BoundaryLeft = 3, BoundaryRight = 4 };

  int type = 1;  // 1 menu, 2 field
  ConfigType configType = Option;
  int index = 0;
  QString name;
  QString text;
  QString detail;
  QString value;
  QString defaultValue;
  QString inputMask;
  QString minimum;  // lowest number a field takes, as the catalogue writes it; empty: none
  QString maximum;  // highest number a field takes; empty: none
  bool minimumExcluded = false;  // the field takes only numbers above the minimum
  QVector<OValue> values;

  // The menu text of a value, or the value itself.
  QString valueText(QString value) const;
  // The index in `values` of the menu entry that `value` chooses (the same text, or for a number
  // the same number), -1 for none.
  int choiceIndex(const QString& value) const;
  // What is wrong with a value of this option; empty when nothing. A field takes a number in the
  // notation of the keyword file within the range, or the switch words "on" and "off"; a menu that
  // sets an option word of the programs' table of allowed values one of its choices or a value
  // the table allows.
  QString valueProblem(const QString& value) const;
  // The range of a field for its tooltip; empty without one.
  QString rangeText() const;
};

// The keyword under which the catalogue option `name` stands in the keyword file ("Mech.An." for
// STOM); the name itself for most.
QString optionKeyword(const QString& name);

// The option's value in the option vector: none when the option is not to be named (a named
// option is never 0 in the vector, and an option not named is 0 there), empty to switch it on.
std::optional<QString> optionVectorValue(const QString& name, const QString& value);

// The word of the run file's option vector that the catalogue option sets, found by its keyword as
// the preprocessor finds it (pub::option_word); 0 for an option that sets none (conditions,
// boundary values, TPRO).
int optionWord(const OOption& option);

// A number typed with a decimal comma ("700,5") written with the point ("700.5"); any other text
// as it is.
QString withDecimalPoint(const QString& text);

// A number as the keyword file writes it ("2.", "-1.5E-03", "4.0D-3"); false when the text is
// none or not finite.
bool parseKeywordNumber(const QString& text, double* value);

// One group of the option tree.
struct OGroup {
  int id = 0;
  QString name;
  QString text;
  StableVector<OOption> options;
};

// One input file of a project.
struct OFile {
  QString id;
  QString name;
  QString detail;
  QString defaultText;
  QString text;
};

// One child program of a run.
struct OExecutor {
  QString name;
  QString path;
  QString success;
  QString failure;
};

// Run settings.
struct OSettings {
  QString compufile;
  QString datafile;
  int fieldsize = 0;
  QString timefield;
  QString coordfield;
  QString maxROption;
  OOption* durOption = nullptr;  // points into Options::groups, not owned
  QString durOptionName;
  QString profilestart;
  QString profileend;
};

class Options : public QWidget {
  Q_OBJECT

 public:
  explicit Options(QWidget* parent = nullptr);
  ~Options() override;

  virtual void updateView();

  // Reads the catalogue file and completes it; false when nothing usable was read.
  bool loadOptions(QString fileName);

  int readNode(QDomNode& root);
  int readGroup(QDomNode& node, OGroup& group);
  int readOption(QDomNode& node, OOption& option);
  int readValue(QDomNode& node, OValue& value);
  int readElements(QDomNode& node);
  int readFiles(QDomNode& node);
  int readFile(QDomNode& node, OFile& file);
  int readSettings(QDomNode& node);
  int readExecutor(QDomNode& node, OExecutor& executor);

  OOption* getOption(QString name);
  OOption* getOption(int group, int option);
  QString* pointerToFileText(QString id);
  void setAllDefault();
  void setAllOff();
  OFile getFile(QString id);
  bool isSpeciesGood(QString name);
  QString fixSpecies(QString name);
  void printOptions(FILE* out);
  bool printCorrelation(QString file);

  StableVector<OGroup> groups;
  QStringList elements;
  QStringList elementsBySize;
  StableVector<OFile> files;
  QVector<OExecutor> executors;
  OSettings settings;

 private:
  void _complete();
  int _scc(const QString& s, int n);
};

#endif  // OPTIONS_H
