// Start-up of the front end: the preparation of the log, the texts and the application's
// identity (app/appinfo.h), and the main window with its event loop.
#ifndef STARTUP_H
#define STARTUP_H

// Run by main before the QApplication is made: large blocks taken from the heap and kept there
// for reuse; Qt's high-DPI scaling (layouts, fonts and plots in device-independent pixels) with
// icons drawn at the screen's resolution.
void beforeApplication();

// Run by main right after the QApplication exists: registers the resources, gives the
// application its identity, starts a fresh "log.txt" in the user's data folder with the message
// handler installed and the console echo off, logs the version, takes a "settings.ini" left
// beside the executable into the user's settings once, reads the style sheet and the
// translation table, and gives the application its style.
void startUp();

// Shows the main window and runs the event loop when "schemes.dat" lies beside the executable
// (the loop's value is returned); otherwise says so in a message box and returns 0.
int runApplication();

#endif  // STARTUP_H
