#pragma once

#include <map>

#include <QString>

#include "support/TemporaryDirectory.h"

namespace calden::test {

// The demo as an installed program sees it, inside `root`: the catalogue and project files
// copied to root/projects, the machine settings pointing at them and at the demo's schema,
// and `storedProject` as the user's current project (none when negative). Returns the
// environment under which the real program finds exactly this: settings and data in `root`,
// the offscreen display.
std::map<QString, QString> InstallDemo(const TemporaryDirectory& root, int storedProject = -1);

} // namespace calden::test
