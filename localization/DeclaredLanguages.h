#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace calden {

// A language as a translation file declares it in its language list.
struct DeclaredLanguage {
    std::uint32_t lcid = 0;
    std::string code;
    std::string name; // as the language names itself, e.g. "Deutsch"
};

// The language each file of the translation `directory` (ending with "/") other than the master
// declares as its own, its first language element, in the order of the file names. Files that
// are no translation file, or declare no readable language, are passed over.
std::vector<DeclaredLanguage> ReadLanguageFilesOwnLanguages(const std::string& directory);

} // namespace calden
