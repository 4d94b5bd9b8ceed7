// The open project: a scheme together with the working folder, the chain of programs that a
// run starts one after the other, their collected output, the parsed result table, the stored
// profiles and the project's own settings.
#ifndef PROJECT_H
#define PROJECT_H

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

#include "model/griderror.h"
#include "model/outdata.h"
#include "model/profile.h"
#include "model/runphase.h"
#include "model/scheme.h"
#include "model/tablereader.h"

class ChildProcess;
class QIODevice;
class QTimer;

// One program of the run chain.
struct PrjProg {
  QString name;
  QString path;
  QString output;  // what the program printed in the current run, at most the last 81,920 characters
  qint64 received = 0;  // characters the program printed in the current run (output keeps the last)
  QString successMarker;
  QString failureMarker;
  bool ok = false;
  // Positions in `output` of the last occurrence of each marker, -1 when it holds none.
  int successAt = -1;
  int failureAt = -1;
};

// One entry of the project's settings store.
struct PrjSett {
  QString key;
  QVariant value;
};

class Project : public Scheme {
  Q_OBJECT

 public:
  enum ProjectStatus { Empty = 0, Finished = 1, Running = 2, Paused = 3 };

  Project(Options* options, QObject* parent);
  ~Project() override;

  void clear() override;
  bool save(QString file) override;
  bool load(QString file);

  void newProject();
  void newProject(Scheme* scheme);
  // The project's name as the user knows it: its file's name once saved, else the description
  // of the scheme it was made from, else its name.
  QString displayName() const;
  // That name as a file name: characters a file name cannot hold on common systems replaced
  // ("/" by "-", others by "_"); "untitled" for a name without any other.
  QString fileBaseName() const;
  bool setPath(QString path, bool create);
  // No working folder of the user's choice: a run makes a private one when it needs one (a folder
  // of this user alone in the temporary folder, under a name no one else can have taken); it
  // goes again when it stays empty (a refused run, another project) or with removePrivateFolder.
  void usePrivateFolder();
  // The working folder; in the private case made now when `make` and none is there yet. Empty
  // without one.
  QString workingFolder(bool make);
  // Removes the private folder with the files directly in it (a subfolder keeps it); with
  // `onlyEmpty` only when nothing is in it.
  void removePrivateFolder(bool onlyEmpty);
  QString privateFolder;  // the private folder made, empty while there is none
  int addExecutor(QString name, QString path, QString failure, QString success);
  void clearExecutors();
  QString* getExecutorOutput(QString name);
  bool isReadyForCalculation(bool quiet);
  // Why the last run was refused before any program started; empty when it was not.
  QString refusal;
  // The settings of the keyword text that the programs refuse, read as the preprocessor reads the
  // text (whatever the tree shows), by the programs' own rules, with the reason; a run is refused
  // while there are any. `fromProfile`: the run starts from a stored profile.
  QStringList refusedSettings(bool fromProfile = false);
  // The fields of the tree whose values the keyword file cannot take, and the values of the keyword
  // text the programs refuse ("NAME = "value" (why)"); a run is refused while there are any.
  QStringList invalidValues();
  // The values of the keyword text's conditions the programs refuse by their own rules (one table
  // of both programs, pub::conditions_fault), by the node whose field shows it ("Conditions: End
  // time TE equal to the start time TSTA ...").
  QHash<const SchemeNode*, QString> ruleProblems();
  bool wasSimulationSuccessful();
  // Progress in thousandths, or -1 where there is no measure. While a run goes on, that of its
  // phase, below 1000 until the run has ended: the time of the newest integrator step or output
  // against the end time's magnitude; in a round of an asked accuracy the time gone since the
  // round began against the round's span; none (-1) during the grid error estimate, at the end
  // and without a duration. After a run, how far it reached against the end time (1000 at most).
  int progressPromille();
  // The phase of the run that goes, as the solver's listing tells it (the integration while the
  // preprocessor runs), or as the time reached tells it where the listing has not come yet (it
  // comes in blocks): at the end time a steady run (free flame, counterflow) goes on with its grid
  // error estimate, another one writes its results. And its name as the window shows it ("grid
  // error estimate"), empty for the integration.
  RunPhases::Phase runPhase() const;
  int runRound() const { return phases.round(); }
  // The time of the first integrator step of the round that goes, -1 before it.
  float roundStart() const { return roundFrom; }
  QString phaseName() const;
  // The time of the restart block `file` (its line "> TIME (S) "), which the solver rewrites
  // after every integrator step; -1 when there is none or it cannot be read.
  static double restartBlockTime(const QString& file);
  // The end time of the run file `file`, from its record "T0,TEND,NTSTEPS, NMAX" read as the solver
  // reads it, as a magnitude (a negative TEND runs to |TEND|); 0 when there is none, it cannot be
  // read or it is 0.
  static float runFileEndTime(const QString& file);

  // Inputs of a run that the option tree does not hold. The surface species are those the
  // keyword text lists; their start coverages stand in its boundary blocks.
  QStringList surfaceSpecies();
  QString coverage(bool left, const QString& species);
  // Sets (an empty value: removes) the start coverage of a surface species at one boundary.
  void setCoverage(bool left, const QString& species, const QString& value);
  // The manifold table of reduced chemistry chosen for the project (a file path, empty for
  // none); a run start copies it into the working folder under the name the solver reads.
  QString manifoldTable();
  void setManifoldTable(const QString& file);
  static const char* const manifoldFile;  // "fort.94"

  // Whether the project holds the results of an earlier run.
  bool hasStoredResults();

  // The keyword text and the option tree as one state. A hand edit of a block the tree writes
  // ("OPTIONS", the boundaries, "Conditions", "SURFACE COND") is read back entry by entry into the
  // tree's values, as the preprocessor reads it; what the tree cannot show is listed below. Whether
  // a value of the tree changed.
  bool readKeywordText();
  // What is wrong with the columns of the entries of those blocks and of the species lists
  // ("NAME = "value" (why)"); a run is refused while there are any.
  QStringList columnProblems();
  // The same by the option node whose value the entry gives ("Conditions: why"), for the node's
  // editor to show where the value stands; and the numbers read with implied decimals, by node.
  QHash<const SchemeNode*, QString> entryProblems();
  QHash<const SchemeNode*, QString> entryWarnings();
  // The values of the keyword text that the programs read otherwise than they stand (a number
  // without a decimal point read with implied decimals): "NT = "5001" (Conditions: why)". A run
  // asks before it starts with any.
  QStringList misreadValues();
  // The columns of the keyword file's value field of an option (a condition or boundary value).
  int valueWidth(const OOption* option) const;
  // Values of the keyword text that no option node holds ("SE = 1.0E4", "PHI = -4.7E4 (Right
  // boundary)"): shown beside the tree and kept when the tree writes its blocks anew.
  QStringList heldInText;
  // What the tree cannot represent of the text's configuration: an option it has no node for, a
  // species list of its own, a block the text lacks. While there is any, the Options page shows
  // the text read-only.
  QStringList unrepresented;
  // The settings of the keyword text as the preprocessor reads them, block by block, each with
  // what the catalogue calls it ("Impuls -2 — Flow configuration: counterflow flame"): what the
  // Options page shows while it cannot show the text as options.
  QVector<QPair<QString, QStringList>> textSettings();
  // An option's text with the unit its geometry gives ("%GEOUNIT": J/m², J/m or J by GE of the
  // keyword text's conditions; all three without one).
  QString optionText(const OOption* option);
  // Choices of a menu beyond the catalogue's that the project's own data give: the fixing of a
  // counterflow (FIX) at the mass fraction of each gas species, by the species' number.
  QVector<OValue> projectChoices(const OOption* option);
  // Takes what the tree cannot show of the keyword text into it: the text's species list, and a
  // node for every option, condition and boundary value of the text the catalogue has (their
  // values read back). Whether the tree changed (one edit of the history).
  bool takeTextIntoTree();
  // Adds to the tree the options its flow configuration needs and it lacks (a counterflow: the
  // inner boundary, the nozzles' kinds, the fixing, v and PHI of each side), not set. Whether any
  // was added.
  bool offerFlowOptions();

  // The history of edits of option values and the keyword text, for undo and redo: `noteEdit`
  // after each edit records the state (nothing when unchanged), one entry per edit: a typed word
  // of the keyword text, an option change, a coverage change. `revertEdit` goes back to the last
  // recorded state. Undo and redo back to the state last saved mark the project saved again.
  enum class EditKind { Typing, OptionChange, CoverageChange };
  void noteEdit(EditKind kind = EditKind::OptionChange);
  bool undo();
  bool redo();
  bool canUndo() const;
  bool canRedo() const;
  // What undo and redo would take back or make again ("Typing", "Option Change", ...); empty
  // when there is nothing.
  QString undoName() const;
  QString redoName() const;
  void revertEdit();

  // Result table look-ups.
  QString getValueForOption(QString name);
  int getTimeFieldIdx();
  int getRFieldIdx();
  float getMaximalR();

  // The name of a column of the result table as shown: a unit added where the solver writes the
  // name alone ("J" is "J (Pa/m2)", "G" "G (1/s)", "rho*v" "rho*v (kg/(m2 s))").
  static QString withUnit(const QString& name);
  // Reads the result table of another run, from a project file or a result table ("fort.87"), as
  // this project's own is read; `name` the file's name. False when it holds none.
  bool readResultTable(const QString& file, QVector<OutData>& table, QString* name);

  // Exports and raw import.
  // The whole result table into `file`; `going` (when given) is told the steps written of all
  // after each, and ends the export, the file removed, when it answers false.
  bool exportOutData(QString file, const std::function<bool(int, int)>& going = {});
  bool exportStep(int step, QString file);
  bool importRaw();

  // Settings store.
  void setSetting(const QString& key, const QVariant& value);
  QVariant getSetting(const QString& key);
  bool hasSetting(const QString& key);

  // Profiles.
  int addProfile(QString name, int step);
  Profile* getProfile(int index);
  void removeProfile(int index);
  QStringList profileList();
  bool selectProfile(int index);

  ProjectStatus status = Empty;
  QVector<PrjProg> executors;
  int current = -1;
  float simTime = 0.0f;   // the time of the newest output
  float stepTime = 0.0f;  // the time of the newest integrator step of the run
  // The time the last run reached when it ended short (stopped, failed): its progress, whatever
  // results are shown after it; -1 otherwise.
  float shortRunReach = -1.0f;
  QVector<OutData> outData;
  QVector<Profile*> profiles;
  int selectedProfile = -1;  // the stored profile the next run starts from, -1: none
  // The grid error of the results shown: the grid error file of the run that made them, kept in
  // the project as the text "GRID_ERROR". Empty while a run goes on and after a run that wrote none.
  GridError gridError;
  QString path;              // the working folder that setPath last accepted (or the private one)
  // Set before a run is stopped: its results are dropped and the stored ones kept.
  bool keepEarlierResults = false;
  // Set before a run is stopped: stored results that reach further than the run's stay (a plain
  // stop shows the run's own results once it has an output).
  bool stopKeepsFurther = false;
  // The last run ended short of the stored results, which it left in place.
  bool keptEarlierResults = false;
  // The signal that ended the program of the last run that failed by one (not a stop), 0: none.
  int endSignal = 0;
  // How a program ended by signal `signal` is said: "ended by signal 9 (killed)".
  static QString signalEnd(int signal);

 public slots:
  void generateFiles();
  void calculate();
  void start();
  void stop();
  void pause();
  void testRead();
  void onProcessStateChange(QProcess::ProcessState state);

 signals:
  void statusChanged();
  void progUpdated(int index);
  void progFinished(int index);
  void outDataUpdated();
  void simulationStarted();
  void simulationFinished();
  void simulationFailure();
  void aboutToSave();
  void dataUpdated();
  void profilesChanged();
  // The run went on by integrator steps: the progress moved.
  void progressChanged();
  // The program with that index has started.
  void programStarted(int index);
  // Values of the tree changed outside its editors (read back from the text, undo, redo).
  void optionValuesRead();
  // Undo or redo became possible or impossible.
  void historyChanged();
  // An input of a run beside the tree changed (start coverages, the manifold table).
  void inputsChanged();
  // The grid error of the results shown changed (gridError).
  void gridErrorChanged();

 private slots:
  void procFinished(int exitCode, QProcess::ExitStatus exitStatus);
  void procStarted();
  void procError(QProcess::ProcessError error);
  void readyStd();
  void readyErr();
  void readOutput();
  // Takes the time of the restart block when this run has rewritten it.
  void _readStepTime();

 private:
  void _setStatus(ProjectStatus s);
  // The project from `scheme` (newProject); the keyword text is made from the options when
  // `generate` is set or the scheme has none.
  void _takeScheme(Scheme* scheme, bool generate);
  // Parses the stored result table "OUTPUT_DATA" into the output data.
  void _readStoredTable();
  bool _createTxtFile(QString fileName, QString* text);
  void _startProgram();
  // Why no run can start (no programs, no working folder, no keyword text); empty when one can.
  // `critical`: the project lacks its keyword text altogether.
  QString _notReady(bool* critical);
  // Refuses a run for `why`: said in the first program's console and by simulationFailure.
  void _refuse(const QString& why);
  // The end of the current program: judged, and the chain goes on or the run ends.
  void _programEnded(bool crashed);
  void _startFailed();
  void _endRun();

  void _scanFor(OOption::ConfigType type, QVector<SchemeNode*>& nodes, QStringList& list);
  void _appedExtr(QString* text, QStringList& entries, QString title, int perLine);
  int _removeStdBlock(QString& text, QString title, QString endWord);
  QString _firstSpecies(QVector<SchemeNode*>& nodes);
  // Writes the blocks of the tree into the keyword text `text`; false (said unless `quiet`) when
  // the tree gives no first species of its boundaries.
  bool _generate(QString& text, bool quiet);
  // The entries of the owned block `block` of the text that no node of the tree holds (and lines
  // the preprocessor refuses without a name), as they stand: kept when the tree writes the block.
  QStringList _heldEntries(const QString& text, int block);
  // The "SURFACE COND" block of the surface conditions of the tree, placed in the keyword text.
  void _placeSurfaceConditions(QString& text);
  void _scanSurfaceConditions(QVector<SchemeNode*>& nodes, QStringList& list);

  bool _readOutFile(bool final);
  // Follows the result table of the run that starts on a thread of its own (from its start).
  void _followTable();
  // Takes the rest of the followed table (or reads it, when none is followed) with its text;
  // whether the file could be read.
  bool _finishTable();
  // Appends rows to the output data (a heading makes its columns anew).
  void _addRows(const TableRows& rows);
  // Reads the table's lines added since readOffset into the output data, and appends them to
  // `text` when given; a final read takes the last line as it stands.
  void _readOutData(QIODevice& device, QString* text, bool final);
  void _readOutSlice(QIODevice& device, QString* text, bool final);
  // Takes the simulated time from the last step of the table and reports the table.
  void _updateSimTime();
  void _takeSimTime();
  // Keeps the grid error file of the working folder as the text "GRID_ERROR" (removed when the
  // folder holds none), and shows it.
  void _keepGridError();
  // Shows the grid error of the stored results, from the text "GRID_ERROR".
  void _readStoredGridError();
  void _setGridError(const GridError& value);
  // The last time of the shown result table, -1 without one.
  float _reach() const;
  void _clearOutData();
  bool _getValueForOption(QString name, QVector<SchemeNode*>& nodes, QString& value);

  bool _addOutputFile(QString id, QString fileName);
  // Keeps `text` as the project's text `id` (added when the project has none).
  void _keepOutputText(const QString& id, const QString& text);
  // Copies the chosen manifold table into the working folder for a run with reduced chemistry;
  // false, with the reason, when that fails.
  bool _placeManifoldTable(QString& why);
  void _addProcLine(const QByteArray& bytes);
  // Appends the stored profile `index` to the run file; the reason when it could not be written
  // whole (the run file then keeps what it held), empty on success.
  QString _appendProfileToFort3(int index);

  void _loadProfiles();
  void _saveProfiles();
  QVector<PrjSett> _settingsList();

  // One entry of the edit history: the values of the tree's options by node id, the keyword text.
  struct EditState {
    QVector<QPair<int, QString>> values;
    QString keywordText;
    bool operator==(const EditState& other) const {
      return values == other.values && keywordText == other.keywordText;
    }
  };
  // A state of the history with the edit that led to it.
  struct HistoryEntry {
    EditState state;
    EditKind kind = EditKind::OptionChange;
  };
  EditState _editState();
  void _applyEditState(const EditState& state);
  void _resetHistory();
  // Records a hand edit of the keyword text: typing that goes on where the last typing ended,
  // within a word, extends the last entry.
  void _noteTyping();
  // Appends an entry, dropping the states undone before.
  void _pushEdit(const EditState& state, EditKind kind);
  // Marks the project saved when it stands at the state its file holds, otherwise unsaved.
  void _markSavedState();
  static QString _editName(EditKind kind);
  void _setSaved(bool value) override;
  // The options that write the entries of an owned block (keywordtext::kOwnedBlocks): their kind
  // and whether they are the surface conditions.
  struct BlockRole {
    OOption::ConfigType type;
    bool surface;
  };
  static BlockRole _roleOf(int block);
  // A node for the catalogue option in the tree's group of the catalogue's group (made when the
  // tree has none), not set.
  SchemeNode* _addCatalogueNode(OOption* option);
  // The node of `option` in the tree, null for none.
  SchemeNode* _nodeOf(QVector<SchemeNode*>& list, const OOption* option);
  // The entries the tree writes into an owned block.
  QStringList _writtenEntries(int block);
  // Reads back one owned block: the values of its entries into the tree's nodes, what the tree
  // cannot show into `heldInText` and `unrepresented`. Whether a value changed.
  bool _readBlock(const QString& text, int block);
  // The option node whose entry in the owned block has the key `key`; null for none.
  SchemeNode* _nodeFor(QVector<SchemeNode*>& list, int block, const QString& key);
  // The problems (or the warnings) of the entries of the owned blocks, by the node they give.
  QHash<const SchemeNode*, QString> _entryMarks(bool warnings);
  // The keyword text edited by hand.
  void _textEdited(const QString& id);
  // The entries of the "OPTIONS" block that no node holds whose values the programs refuse (an
  // unknown option, a value outside the programs' table) ("NAME = "value" (why)").
  QStringList _optionEntryProblems();
  // The conditions of the keyword text that the programs refuse: an unknown keyword, one of the six
  // every block gives missing, the first value pub::conditions_fault names (with `byNode`, also by
  // the node of its keyword).
  // What the preprocessor refuses of the keyword text against the names it knows: a boundary entry
  // that is neither a keyword nor a species, a species its data files (THERMO, MOLNEW) lack, a
  // species of the mechanism (MEC) that the lists lack.
  QStringList _dataRefusals(const QString& text);
  QStringList _conditionProblems(QHash<const SchemeNode*, QString>* byNode);

  QVector<HistoryEntry> history;
  int historyAt = -1;
  int savedAt = -1;            // the entry the project file holds; -1: none
  bool changedBeyond = false;  // changed since saved outside the history (results, settings)
  bool applying = false;       // a state of the history is being applied
  // The typing that the last entry holds, while it may go on: where it ended in the text and the
  // last character typed.
  bool typingOpen = false;
  int typingEnd = 0;
  QChar typingLast;
  bool typingWord = false;  // the last entry's typing holds more than blanks

  bool privateMode = false;  // the working folder is the private one (usePrivateFolder)
  // Who ran last in the working folder: the marker file names the project (its file, or an
  // identity of its own while unsaved) and the input files its run wrote. A run of another project
  // first removes those files and the programs' outputs ("fort.*", the manifold table kept).
  static const char* const kRunMarker;
  QString unsavedIdentity;
  QString _runIdentity() const;
  void _clearOtherProjectFiles();
  void _markRun(const QStringList& written);
  ChildProcess* process = nullptr;  // owned by the parent object handed to the constructor
  bool stoppedByUser = false;
  QString resultFile;
  QString compuFile;
  int fieldSize = 0;
  QString durOptionName;
  float duration = 0.0f;
  qint64 readOffset = 0;
  // The result table as read so far, kept as an output file is kept (_addOutputFile); and the
  // buffer of its reads.
  QString runTable;
  QByteArray readBuffer;
  TableCutter cutter;  // of the table read here
  std::unique_ptr<TableFollower> follower;  // the table of the run that goes
  bool tableBehind = false;   // the last read of the table during the run left a part unread
  bool tableUnshown = false;  // the table took in rows that were not reported yet
  QElapsedTimer tableShown;   // since the table's growth was last reported
  QElapsedTimer stepTimeRead;  // since the restart block was last looked at
  QDateTime restartSeen;  // the restart block as it was before this run, not read
  QString timeField;
  QTimer* pollTimer = nullptr;
  // The programs' output, which the process object takes from the pipe as it comes, is handed on
  // in batches (_takeOutput): a listing written in many small pieces costs one pass per batch.
  QTimer* outputTimer = nullptr;
  void _takeOutput();
  RunPhases phases;        // of the run that goes (or went last)
  bool steadyRun = false;  // the run that goes is a free flame or a counterflow
  // The round that goes: the time of its first integrator step (-1 before it), of its newest.
  float roundFrom = -1.0f;
  float roundReach = -1.0f;
  void _dropOutput();
};

#endif  // PROJECT_H
