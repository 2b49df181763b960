// `parapet events [FILE]`: the local event file as a table (time, service, event, parameters),
// for a designer checking the funnel. No CLI11 here; cli.cpp declares the options.
#pragma once

#include <iosfwd>
#include <string>

namespace parapet {

// Prints FILE, or without one the persistent folder's events.1.jsonl (the rolled-over part,
// when present) followed by events.jsonl. A line that is not an event record is reported on
// err as "FILE:LINE: reason" and skipped. Returns 0, or 1 when a file cannot be read or held a
// bad line.
int RunEventsCommand(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace parapet
