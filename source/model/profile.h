// A stored profile: one output step's values of every result column together with the run
// file's profile block of that step (time reset to zero), from which a later run can start.
#ifndef PROFILE_H
#define PROFILE_H

#include <QString>
#include <QVector>

#include "model/outdata.h"

// One column of a profile; the values vector belongs to the profile that holds the field.
struct ProfData {
  QString name;
  QVector<float>* values = nullptr;
};

class Profile {
 public:
  Profile();
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  // Base64 text of the profile's stream; empty without name, block or fields.
  QString encode();
  // Every profile an encoded text holds, new and owned by the caller.
  static QVector<Profile*> decode(QString text);
  // Fills the profile from output step `step` and the block of that step in the run file's text;
  // 0 on success, else the code of the failure (1, 3 or 9).
  int newProfile(QString name, const QVector<OutData>* data, const QString* text, int step,
                 QString startMarker, QString endMarker);
  void clear();
  void setName(QString name);
  // Writes the fields as an export table; a relative name is taken against the current folder.
  bool exportData(QString file);

  QString name;
  QString block;
  QVector<ProfData> fields;
};

#endif  // PROFILE_H
