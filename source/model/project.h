// The open project: a scheme together with the working folder, the chain of programs that a
// run starts one after the other, their collected output, the parsed result table, the stored
// profiles and the project's own settings.
#ifndef PROJECT_H
#define PROJECT_H

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "model/outdata.h"
#include "model/profile.h"
#include "model/scheme.h"

class QIODevice;
class QTimer;

// One program of the run chain.
struct PrjProg {
  QString name;
  QString path;
  QString output;  // what the program printed in the current run, at most the last 81,920 characters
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
  bool setPath(QString path, bool create);
  int addExecutor(QString name, QString path, QString failure, QString success);
  void clearExecutors();
  QString* getExecutorOutput(QString name);
  bool isReadyForCalculation(bool quiet);
  // The settings of the tree that the programs do not take, with the reason; a run is refused
  // while there are any.
  QStringList refusedSettings();
  // The fields of the tree whose values the keyword file cannot take ("NAME = "value" (why)");
  // a run is refused while there are any.
  QStringList invalidValues();
  bool wasSimulationSuccessful();
  // Progress of the running simulation in thousandths, 0 to 1000, or -1 without a duration:
  // the time of the newest integrator step or output against the end time.
  int progressPromille();
  // The time of the restart block `file` (its line "> TIME (S) "), which the solver rewrites
  // after every integrator step; -1 when there is none or it cannot be read.
  static double restartBlockTime(const QString& file);
  // The end time of the run file `file`, from its record "T0,TEND,NTSTEPS, NMAX" read as the solver
  // reads it; 0 when there is none, it cannot be read or it is not above 0.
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

  // Result table look-ups.
  QString getValueForOption(QString name);
  int getTimeFieldIdx();
  int getRFieldIdx();
  float getMaximalR();

  // Exports and raw import.
  bool exportOutData(QString file);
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
  QVector<OutData> outData;
  QVector<Profile*> profiles;
  int selectedProfile = -1;  // the stored profile the next run starts from, -1: none
  QString path;              // the working folder that setPath last accepted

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

 private slots:
  void procFinished(int exitCode, QProcess::ExitStatus exitStatus);
  void procStarted();
  void procError(QProcess::ProcessError error);
  void readyStd();
  void readyErr();
  void procReadRead();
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
  // The end of the current program: judged, and the chain goes on or the run ends.
  void _programEnded(bool crashed);
  void _startFailed();
  void _endRun();

  void _scanFor(OOption::ConfigType type, QVector<SchemeNode*>& nodes, QStringList& list);
  void _appedExtr(QString* text, QStringList& entries, QString title, int perLine);
  int _removeStdBlock(QString& text, QString title, QString endWord);
  QString _firstSpecies(QVector<SchemeNode*>& nodes);
  // The "SURFACE COND" block of the surface conditions of the tree, placed in the keyword text.
  void _placeSurfaceConditions(QString& text);
  void _scanSurfaceConditions(QVector<SchemeNode*>& nodes, QStringList& list);

  bool _readOutFile(bool final);
  void _readOutData(QIODevice& device, QString* text, bool final);
  void _updateSimTime();
  void _clearOutData();
  bool _getValueForOption(QString name, QVector<SchemeNode*>& nodes, QString& value);

  bool _addOutputFile(QString id, QString fileName);
  // Copies the chosen manifold table into the working folder for a run with reduced chemistry;
  // false, with the reason, when that fails.
  bool _placeManifoldTable(QString& why);
  void _addProcLine(QByteArray piece);
  void _appendProfileToFort3(int index);

  void _loadProfiles();
  void _saveProfiles();
  QVector<PrjSett> _settingsList();

  QProcess* process = nullptr;  // owned by the parent object handed to the constructor
  bool stoppedByUser = false;
  QString resultFile;
  QString compuFile;
  int fieldSize = 0;
  QString durOptionName;
  float duration = 0.0f;
  qint64 readOffset = 0;
  QDateTime restartSeen;  // the restart block as it was before this run, not read
  QString timeField;
  QTimer* pollTimer = nullptr;
};

#endif  // PROJECT_H
