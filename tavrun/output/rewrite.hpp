// Files that are rewritten whole while a run goes on.
#pragma once

namespace tavrun {

// Writes out the file of `unit`, rewritten whole, or ends the run when it cannot.
// The file is "fort.N" unless the unit is open on a named file; the unit holds its records whole
// (written from its start): they go to a file aside, which replaces the
// file only when it is complete, so a run killed at any moment leaves the old or the new content
// whole; a file whose content is unchanged stays as it is. When the file cannot be written (the
// file aside cannot be written or renamed, or the file is read-only) the run ends: `message`
// (unless nullptr) and the file's name on the listing, then the write-error end (tqrend's
// write_failure).
void write_whole(int unit, const char* message);

// Writes out the files of the output that are rewritten whole.
// They are the profile table of the latest output (profile_table) and, with store option 2, the
// two profile files ("fort.11", "fort.12"). They change at every output and go to disk when this
// is called: at most once a second of wall time and at the end of the run (the driver).
void write_rewritten_outputs();

}  // namespace tavrun
