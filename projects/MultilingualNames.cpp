#include "projects/MultilingualNames.h"

#include "projects/Catalogue.h"

namespace calden {

MultilingualNames::MultilingualNames(const XmlNode& element) : element_(element) {
    for (XmlNode locale = element.firstChildElement("locale"); locale;
         locale = locale.nextSiblingElement("locale")) {
        if (locale.attributeHasEntityReference("lcid")) {
            asked_ = true;
            texts_.clear();
            return;
        }
        std::optional<std::string> lcid = locale.attribute("lcid");
        // A child without "@lcid" matches no language.
        if (lcid)
            texts_.emplace_back(std::move(*lcid), locale.text());
    }
}

std::optional<std::string> MultilingualNames::in(std::uint32_t lcid) const {
    if (asked_)
        return MultilingualText(element_, lcid);
    // As MultilingualText: the first child of the language decides, an empty text is none.
    const std::string wanted = std::to_string(static_cast<std::int32_t>(lcid));
    for (const auto& [language, text] : texts_) {
        if (language != wanted)
            continue;
        if (text.empty())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

} // namespace calden
