/*
 * Searches the languages already asked for; a missing text is stored too, so it is not looked up
 * again.
 */
#include "projects/MultilingualNames.h"

#include "projects/Catalogue.h"

namespace calden {

const std::optional<std::string>& MultilingualNames::in(std::uint32_t lcid) const {
    for (const auto& [language, text] : texts_) {
        if (language == lcid)
            return text;
    }
    return texts_.emplace_back(lcid, MultilingualText(element_, lcid)).second;
}

} // namespace calden
