#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pluginframe/DeviceType.h"
#include "pluginframe/DtmTexts.h"
#include "pluginframe/ProjectDataFile.h"

class QWidget;

namespace calden::pluginframe {

// One parameter of two sets side by side: what the source of a transfer holds and what the
// device holds. A side that lacks the parameter has no value.
struct ParameterComparison {
    std::string name;
    std::optional<std::string> sourceValue; // the project's set, or a backup's
    std::optional<std::string> deviceValue;
    bool differs() const { return sourceValue != deviceValue; }
    friend bool operator==(const ParameterComparison&, const ParameterComparison&) = default;
};

// Every parameter of either set, in the source's order and then the device's own.
std::vector<ParameterComparison> CompareParameterSets(const std::vector<DeviceParameter>& source,
                                                      const std::vector<DeviceParameter>& device);

// What the user is shown before a transfer changes anything: which way it goes, and both sets.
struct TransferReview {
    enum class Direction {
        Load,    // the device's set replaces the project's
        Store,   // the project's set is written to the device
        Restore, // a backup is written to the device
    };
    Direction direction = Direction::Load;
    std::string tag;
    DeviceType deviceType;
    std::vector<ParameterComparison> parameters;
    // Writing to a device that is online may disturb the loop it serves: the user must
    // confirm that the loop is in manual.
    bool loopWarning = false;

    std::size_t differences() const;
};

// Asks the user to confirm a transfer after showing its review. The program shows a dialog
// (TransferReviewDialog); tests answer in its place.
class TransferReviewer {
public:
    virtual ~TransferReviewer() = default;
    // True when the user confirmed (for a review with a loop warning, that includes the
    // loop being in manual).
    virtual bool confirm(const TransferReview& review, const DtmTexts& texts, QWidget* owner) = 0;
};

// The review dialog, modal over `owner`.
class DialogTransferReviewer : public TransferReviewer {
public:
    bool confirm(const TransferReview& review, const DtmTexts& texts, QWidget* owner) override;
};

} // namespace calden::pluginframe
