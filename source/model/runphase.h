// The phases of a run as the solver's listing tells them: the integration to the end time; for a
// steady run then the estimate of its grid error, or the rounds of an asked accuracy (each run to
// an end time of its own, each followed by an estimate); then the end, the results written.
#ifndef RUNPHASE_H
#define RUNPHASE_H

#include <string>
#include <string_view>

class RunPhases {
 public:
  enum Phase {
    Integration,  // to the end time |TE|
    Estimate,     // the grid error estimate after the end time (no measure of its own progress)
    Round,        // a round of an asked accuracy, to its own end time
    Ending        // the estimate has ended: the results are written
  };

  // Back to the integration, before a run.
  void reset();
  // Takes a piece of the listing as it came (a line may be split between pieces); whether the
  // phase or the round changed.
  bool feed(const char* data, int size);

  Phase phase() const { return now; }
  // The asked accuracy's round that goes (1 for the first estimate; 2 from the first "NEXT
  // ROUND"), 0 without an asked accuracy.
  int round() const { return rounds; }
  // The end time of the round that goes (s), and its points.
  double roundEnd() const { return end; }
  int roundPoints() const { return points; }

 private:
  // One whole line of the listing; whether it changed the phase.
  bool _line(std::string_view line);

  Phase now = Integration;
  int rounds = 0;
  double end = 0.0;
  int points = 0;
  std::string carry;  // the start of a line that the next piece ends
};

#endif  // RUNPHASE_H
