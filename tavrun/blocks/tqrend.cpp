// Ends of the solver run that are not the normal end.
#include "blocks/tqrend.hpp"

#include <string>

#include "recio/recio.hpp"
#include "recio/unit_numbers.hpp"

namespace tavrun {

namespace {

LastOutput last_output = nullptr;

}  // namespace

void set_last_output(LastOutput f) { last_output = f; }

void abnormal_end() {
  // An output that fails itself must not come back here.
  if (LastOutput f = last_output) {
    last_output = nullptr;
    f();
  }
  recio::write(units::kListing, "('0',3(/,32('+'),' ABNORMAL END ',32('+')))");
  recio::stop();
}

void fatal(std::string_view message) {
  recio::write_list(units::kListing, std::string(message));
  abnormal_end();
}

void refuse_run(int status) {
  recio::write(units::kListing, "('0',3(/,32('+'),' ABNORMAL END ',32('+')))");
  recio::stop(status);
}

void write_failure(int unit, const std::string& file, std::string_view message) {
  if (!message.empty()) recio::write_list(units::kListing, std::string(message));
  recio::write_failed(unit, file);
}

}  // namespace tavrun
