// Files that are rewritten whole while a run goes on.
#include "output/rewrite.hpp"

#include <string>

#include "blocks/blocks.hpp"
#include "blocks/run_plan.hpp"
#include "blocks/tqrend.hpp"
#include "output/tqrout.hpp"
#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

// Flushes units and ends the run through write_failure when a flush fails. For the regular outputs
// the profile table is filled first, then flushed, followed by the two profile files under the
// alternate store.
void write_whole(int unit, const char* message) {
  if (recio::flush(unit)) return;
  const std::string file = recio::unit_file(unit);
  write_failure(unit, file, message != nullptr ? message + file : std::string());
}

void write_rewritten_outputs() {
  profile_table();
  write_whole(units::kProfileTable, nullptr);
  // Profile units that are not open are passed over.
  if (run_plan().output.store == pub::store::kAlternate)
    for (int unit : {units::kProfiles1, units::kProfiles2})
      if (recio::is_open(unit)) write_whole(unit, " THE PROFILE FILE CANNOT BE WRITTEN: ");
}

}  // namespace tavrun
