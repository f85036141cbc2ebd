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

// The reasons a description is refused: ids of the DTM messages, each a sentence that follows
// "<tag>: The device description <file> was refused (line <n>). ". The English text of each is
// beside it; the translation files hold it in every language.
namespace reason {
// The file cannot be read.
inline constexpr const char* kUnreadable = "FileNotReadable";
// The file is larger than a device description can be (%1 MB).
inline constexpr const char* kTooLarge = "DescriptionTooLarge";
// The file is not a valid XML file (line %1, column %2).
inline constexpr const char* kNotXml = "NotValidXmlAt";
// The file declares a document type or entities, which a device description may not use.
inline constexpr const char* kDocumentType = "DescriptionDocumentType";
// The description is written in format version %1; this program reads version %2.
inline constexpr const char* kFormatVersion = "DescriptionFormatVersion";
// The file does not follow the format of device descriptions.
inline constexpr const char* kNotValid = "DescriptionNotValid";
// The holding registers of "%1" overlap those of "%2".
inline constexpr const char* kHoldingOverlap = "DescriptionHoldingOverlap";
// The input registers of "%1" overlap those of "%2".
inline constexpr const char* kInputOverlap = "DescriptionInputOverlap";
// "%1" takes %2 registers from address %3, beyond the last address 65535.
inline constexpr const char* kPastLastAddress = "DescriptionPastLastAddress";
// The string "%1" has no length.
inline constexpr const char* kStringWithoutLength = "DescriptionStringWithoutLength";
// The default "%2" of "%1" is not a number.
inline constexpr const char* kDefaultNotANumber = "DescriptionDefaultNotANumber";
// The default %2 of "%1" lies outside its range %3 to %4.
inline constexpr const char* kDefaultOutOfRange = "DescriptionDefaultOutOfRange";
// The default "%2" of "%1" is none of its choices.
inline constexpr const char* kDefaultNotAChoice = "DescriptionDefaultNotAChoice";
// The default of "%1" is longer than its %2 characters.
inline constexpr const char* kDefaultTooLong = "DescriptionDefaultTooLong";
// The minimum %2 of "%1" is greater than its maximum %3.
inline constexpr const char* kRangeReversed = "DescriptionRangeReversed";
// The range %2 to %3 of "%1" cannot be held by its data type %4.
inline constexpr const char* kRangeBeyondType = "DescriptionRangeBeyondType";
// "%1" is described twice.
inline constexpr const char* kDuplicateId = "DescriptionDuplicateId";
// "%1" has two choices with the id "%2".
inline constexpr const char* kDuplicateChoice = "DescriptionDuplicateChoice";
// "%1" has two choices with the raw value %2.
inline constexpr const char* kDuplicateRaw = "DescriptionDuplicateRaw";
// The raw value %2 of the choice "%3" of "%1" cannot be held by its data type %4.
inline constexpr const char* kRawBeyondType = "DescriptionRawBeyondType";
// "%1" takes its unit from "%2", which is no parameter with choices.
inline constexpr const char* kUnitParameterUnknown = "DescriptionUnitParameterUnknown";
// "%1" has both a fixed unit and a unit parameter.
inline constexpr const char* kUnitTwice = "DescriptionUnitTwice";
// The scale of "%1" is 0.
inline constexpr const char* kScaleZero = "DescriptionScaleZero";
// The factor of the unit "%2" of "%1" is 0.
inline constexpr const char* kFactorZero = "DescriptionFactorZero";
// "%1" has factors for some of its units only.
inline constexpr const char* kFactorsPartly = "DescriptionFactorsPartly";
// The measuring range's end "%1" is no number parameter.
inline constexpr const char* kRangeEndUnknown = "DescriptionRangeEndUnknown";
// The primary measured value "%1" is none of the measured values.
inline constexpr const char* kMeasuredVariableUnknown = "DescriptionMeasuredVariableUnknown";
// The bit %2 of "%1" lies outside 0 to 15.
inline constexpr const char* kBitOutOfRange = "DescriptionBitOutOfRange";
// The conditions "%1" and "%2" share bit %3 of input register %4.
inline constexpr const char* kBitShared = "DescriptionBitShared";
// "%1" is no diagnostic condition this program knows.
inline constexpr const char* kUnknownCondition = "DescriptionUnknownCondition";
// "%1" has no English text.
inline constexpr const char* kEnglishMissing = "DescriptionEnglishMissing";
// "%1" has two texts in the language "%2".
inline constexpr const char* kTextTwice = "DescriptionTextTwice";
} // namespace reason

} // namespace calden::modbus
