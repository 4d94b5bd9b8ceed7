// The model's process-wide objects, built in this order before main runs and destroyed at exit
// in the reverse order.
#include "model/log.h"
#include "model/translation.h"

Log gLog(QString(), nullptr);
Translation translator{QString()};
