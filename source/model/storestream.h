// The binary stream of what a project file keeps in its texts (the settings store, the stored
// profiles), Base64-encoded there.
#ifndef STORESTREAM_H
#define STORESTREAM_H

#include <QDataStream>

// Qt 5.3 stream format, big-endian, doubles in double precision.
inline void setUpStoreStream(QDataStream& stream) {
  stream.setVersion(QDataStream::Qt_5_3);
  stream.setByteOrder(QDataStream::BigEndian);
  stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

#endif  // STORESTREAM_H
