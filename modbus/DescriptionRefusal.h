#pragma once

#include <string>
#include <vector>

namespace calden::modbus {

// Why the loader refuses a description, before the file's name is added (DescriptionError).
struct Refusal {
    long line = 0;
    std::string reasonId;
    std::vector<std::string> arguments;
    std::string detail;
};

// The reasons a description is refused: ids of the DTM messages, each a clause that follows
// "The device description <file> cannot be used (line <n>): ". The English text of each is
// beside it; the translation files hold it in every language.
namespace reason {
// the file cannot be read
inline constexpr const char* kUnreadable = "FileNotReadable";
// the file is larger than a device description can be (%1 MB)
inline constexpr const char* kTooLarge = "DescriptionTooLarge";
// it is not a valid XML file (line %1, column %2)
inline constexpr const char* kNotXml = "NotValidXmlAt";
// it declares a document type or entities, which a device description may not use
inline constexpr const char* kDocumentType = "DescriptionDocumentType";
// it is written in format version %1; this program reads version %2
inline constexpr const char* kFormatVersion = "DescriptionFormatVersion";
// it does not follow the format of device descriptions
inline constexpr const char* kNotValid = "DescriptionNotValid";
// the holding registers of "%1" overlap those of "%2"
inline constexpr const char* kHoldingOverlap = "DescriptionHoldingOverlap";
// the input registers of "%1" overlap those of "%2"
inline constexpr const char* kInputOverlap = "DescriptionInputOverlap";
// "%1" takes %2 registers from address %3, beyond the last address 65535
inline constexpr const char* kPastLastAddress = "DescriptionPastLastAddress";
// the string "%1" has no length
inline constexpr const char* kStringWithoutLength = "DescriptionStringWithoutLength";
// the default "%2" of "%1" is not a number
inline constexpr const char* kDefaultNotANumber = "DescriptionDefaultNotANumber";
// the default %2 of "%1" lies outside its range %3 to %4
inline constexpr const char* kDefaultOutOfRange = "DescriptionDefaultOutOfRange";
// the default "%2" of "%1" is none of its choices
inline constexpr const char* kDefaultNotAChoice = "DescriptionDefaultNotAChoice";
// the default of "%1" is longer than its %2 characters
inline constexpr const char* kDefaultTooLong = "DescriptionDefaultTooLong";
// the minimum %2 of "%1" is greater than its maximum %3
inline constexpr const char* kRangeReversed = "DescriptionRangeReversed";
// the range %2 to %3 of "%1" cannot be held by its data type %4
inline constexpr const char* kRangeBeyondType = "DescriptionRangeBeyondType";
// "%1" is described twice
inline constexpr const char* kDuplicateId = "DescriptionDuplicateId";
// "%1" has two choices with the id "%2"
inline constexpr const char* kDuplicateChoice = "DescriptionDuplicateChoice";
// "%1" has two choices with the raw value %2
inline constexpr const char* kDuplicateRaw = "DescriptionDuplicateRaw";
// the raw value %2 of the choice "%3" of "%1" cannot be held by its data type %4
inline constexpr const char* kRawBeyondType = "DescriptionRawBeyondType";
// "%1" takes its unit from "%2", which is no parameter with choices
inline constexpr const char* kUnitParameterUnknown = "DescriptionUnitParameterUnknown";
// "%1" has both a fixed unit and a unit parameter
inline constexpr const char* kUnitTwice = "DescriptionUnitTwice";
// the scale of "%1" is 0
inline constexpr const char* kScaleZero = "DescriptionScaleZero";
// the factor of the unit "%2" of "%1" is 0
inline constexpr const char* kFactorZero = "DescriptionFactorZero";
// "%1" has factors for some of its units only
inline constexpr const char* kFactorsPartly = "DescriptionFactorsPartly";
// the measuring range's end "%1" is no number parameter
inline constexpr const char* kRangeEndUnknown = "DescriptionRangeEndUnknown";
// the primary measured value "%1" is none of the measured values
inline constexpr const char* kMeasuredVariableUnknown = "DescriptionMeasuredVariableUnknown";
// the bit %2 of "%1" lies outside 0 to 15
inline constexpr const char* kBitOutOfRange = "DescriptionBitOutOfRange";
// the conditions "%1" and "%2" share bit %3 of input register %4
inline constexpr const char* kBitShared = "DescriptionBitShared";
// "%1" is no diagnostic condition this program knows
inline constexpr const char* kUnknownCondition = "DescriptionUnknownCondition";
// "%1" has no English text
inline constexpr const char* kEnglishMissing = "DescriptionEnglishMissing";
// "%1" has two texts in the language "%2"
inline constexpr const char* kTextTwice = "DescriptionTextTwice";
} // namespace reason

} // namespace calden::modbus
