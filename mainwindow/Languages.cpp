// The language menu, and applying a language to the whole window.

#include <algorithm>
#include <map>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTranslator>

#include "localization/DeclaredLanguages.h"
#include "localization/LanguageConventions.h"
#include "localization/TranslationMerge.h"
#include "localization/TranslationPath.h"
#include "mainwindow/CCaldenDlg.h"
#include "mainwindow/CommandIds.h"
#include "mainwindow/MainMenu.h"
#include "projects/Catalogue.h"

namespace calden {

namespace {

constexpr const char* kCurrentLanguageValue = "CurrentLanguage";
constexpr const char* kLanguageListPath = "localization/general/languages/language[@lcid]";

} // namespace

void CCaldenDlg::BuildLanguageMenu() {
    QMenu* menu = mainMenu().languageMenu();
    menu->clear();
    language.checkedLanguageCommand = 0;

    // Identifiers from the merged data, names from the master at the same position, ordered by
    // identifier; the first name given for an identifier is kept. A language the master does not
    // list takes the name its own translation file gives it, so that adding a language takes
    // nothing but its file.
    std::map<std::uint32_t, std::string> languages;
    if (translator) {
        std::int32_t count = 0;
        translator->GetLanguageCount(&count);
        const std::string directory = GetTranslationPath(settings(), DefaultTranslationDirectory());
        XmlDocument master;
        XmlNodeList names;
        if (master.load(directory + kMasterTranslationFile))
            master.selectNodes(kLanguageListPath, &names);
        std::vector<std::uint32_t> unnamed;
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint32_t lcid = 0;
            if (Failed(translator->GetLanguageLcid(i, &lcid)))
                continue;
            const XmlNode name = names.item(static_cast<std::size_t>(i));
            if (!name.isNull()) {
                languages.emplace(lcid, name.text());
                languageCodes_.emplace(lcid, name.attribute("code").value_or(""));
            } else {
                unnamed.push_back(lcid);
            }
        }
        std::erase_if(unnamed, [&](std::uint32_t lcid) { return languages.contains(lcid); });
        // Only then are the language files read again: the master names the shipped ones.
        if (!unnamed.empty()) {
            for (const DeclaredLanguage& own : ReadLanguageFilesOwnLanguages(directory)) {
                if (std::find(unnamed.begin(), unnamed.end(), own.lcid) != unnamed.end() &&
                    !own.name.empty() && languages.emplace(own.lcid, own.name).second)
                    languageCodes_.emplace(own.lcid, own.code);
            }
        }
    }

    int command = ID_LANGUAGE_FIRST;
    for (const auto& [lcid, name] : languages) {
        QAction* item = menu->addAction(QString::fromStdString(name));
        item->setData(lcid);
        item->setProperty("command", command);
        item->setCheckable(true);
        // Compatibility: only the first 31 items can be chosen (commands 40000 to 40030); the
        // command routing passes over the others.
        connectCommand(item, command);
        ++command;
    }
}

HRESULT CCaldenDlg::ApplyLanguage(std::uint32_t lcid) {
    if (!translator)
        return S_OK;
    language.currentLcid = lcid;
    VARIANT_BOOL ok = VARIANT_FALSE;
    const HRESULT hr = translator->SetCurrentLanguage(lcid, &ok);
    if (hr != S_OK || ok == VARIANT_FALSE)
        return hr;
    WriteUserSetting(kCurrentLanguageValue, lcid, KeyMissing::Create);
    applyQtTranslation(lcid);
    return TranslateMainWindow(language.currentLcid);
}

void CCaldenDlg::applyQtTranslation(std::uint32_t lcid) {
    if (qtTranslation_) {
        QCoreApplication::removeTranslator(qtTranslation_.get());
        qtTranslation_.reset();
    }
    const auto code = languageCodes_.find(lcid);
    if (code == languageCodes_.end() || code->second.empty())
        return;
    if (!localeBefore_)
        localeBefore_ = QLocale();
    const LanguageConventions chosen(code->second, {});
    QLocale::setDefault(chosen.locale());
    if (chosen.isEnglish())
        return;
    auto translation = std::make_unique<QTranslator>();
    if (translation->load(QStringLiteral("qtbase_") + QString::fromStdString(code->second),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translation.get()))
        qtTranslation_ = std::move(translation);
}

void CCaldenDlg::OnLanguageCommand(int command) {
    for (QAction* item : mainMenu().languageMenu()->actions()) {
        if (item->property("command").toInt() == command) {
            ApplyLanguage(item->data().toUInt());
            return;
        }
    }
}

} // namespace calden
