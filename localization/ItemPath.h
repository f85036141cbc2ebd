#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "xml/ChildStepSelection.h"

namespace calden {

// Whether `path` has the form of the item paths the system itself looks up: element names as
// child steps ("localization/UserMessages/Message"), each with any number of the predicates
// [@attr], [@attr = "value"] or [@attr='value'], and at most a "/" in front. Such a path costs at
// most one pass over the document per step, so callers in other processes are held to it: any
// other XPath could make a single look-up run for seconds.
bool IsPlainItemPath(std::string_view path);
// The steps of such a path, to be selected without XPath (SelectByChildSteps); nothing for a
// path of any other form.
std::optional<std::vector<ChildStep>> ParseItemPath(std::string_view path);

} // namespace calden
