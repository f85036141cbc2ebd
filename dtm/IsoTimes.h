#pragma once

#include <chrono>
#include <string>

namespace calden::pluginframe {

// Moments as files and devices keep them, in UTC and ISO 8601, whatever the language:
// "2026-03-02", "2026-03-02T08:00:05Z", "2026-03-02T08:00:05.500Z".
std::string IsoDate(std::chrono::system_clock::time_point time);
std::string IsoDateTime(std::chrono::system_clock::time_point time);
std::string IsoDateTimeMilliseconds(std::chrono::system_clock::time_point time);

} // namespace calden::pluginframe
