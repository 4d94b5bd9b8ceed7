// Start-up of the front end's foundation, run by main right after the QApplication exists.
#ifndef STARTUP_H
#define STARTUP_H

// Registers the embedded resources, starts a fresh "log.txt" beside the executable with the
// message handler installed and the console echo off, then loads the translation table.
void startUp();

#endif  // STARTUP_H
