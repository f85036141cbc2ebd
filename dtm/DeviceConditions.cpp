/*
 * Reads a device's diagnostics against the table kDiagnosticConditions, whose order becomes the
 * order shown. ConnectedNotice builds on ConditionNames, and that on ActiveConditions, while
 * ReportsFailure goes through the table on its own.
 */
#include "dtm/DeviceConditions.h"

#include <algorithm>

namespace calden::pluginframe {

std::vector<std::string_view> ActiveConditions(const DeviceDiagnostics& diagnostics,
                                               bool withNotes) {
    using Kind = DiagnosticConditionInfo::Kind;
    std::vector<std::string_view> active;
    for (const DiagnosticConditionInfo& info : kDiagnosticConditions) {
        // A condition that is neither an alarm nor a note is left out, whatever withNotes says.
        const bool shown = info.kind == Kind::Alarm || (info.kind == Kind::Note && withNotes);
        if (shown && diagnostics.has(info.condition))
            active.push_back(info.textId);
    }
    return active;
}

bool ReportsFailure(const DeviceDiagnostics& diagnostics) {
    // The failure flag decides alone; the kind, which rules the lists above, plays no part.
    return std::any_of(kDiagnosticConditions.begin(), kDiagnosticConditions.end(),
                       [&](const DiagnosticConditionInfo& info) {
                           return info.failure && diagnostics.has(info.condition);
                       });
}

std::string ConditionNames(const DtmTexts& texts, const DeviceDiagnostics& diagnostics,
                           bool withNotes) {
    std::string names;
    for (const std::string_view id : ActiveConditions(diagnostics, withNotes))
        names += (names.empty() ? "" : ", ") + texts.name(id);
    return names;
}

std::string ConnectedNotice(const DtmTexts& texts, const std::string& tag,
                            const DeviceDiagnostics& diagnostics) {
    // Notes are left out, so a device with just ConfigurationChanged active gets the plain
    // Connected message.
    const std::string conditions = ConditionNames(texts, diagnostics, false);
    return conditions.empty() ? texts.message("Connected", {tag})
                              : texts.message("ConnectedWithCondition", {tag, conditions});
}

} // namespace calden::pluginframe
