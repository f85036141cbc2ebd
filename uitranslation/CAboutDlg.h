#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

namespace calden {

class IZetFdtTranslation;

// The about box: the product name and version, an icon and an OK button. With a translator it
// shows the texts and the icon of the translator's current language, the version below the
// translated information; without one it keeps its built-in texts.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // Control numbers of the box.
    static constexpr int kIconControl = 1005;
    static constexpr int kInfoControl = 1006;
    static constexpr int kOkControl = 1;

    // Builds the controls and applies the translation.
    CAboutDlg(std::shared_ptr<IZetFdtTranslation> translator,
              std::optional<std::string> translationPath, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    QLabel* iconControl() const { return icon_; }
    QLabel* infoControl() const { return info_; }
    QPushButton* okButton() const { return ok_; }

    // The translation service and the translation directory handed over by the main window.
    std::shared_ptr<IZetFdtTranslation> aboutTranslator;
    std::optional<std::string> aboutTranslationPath;

private:
    void createControls();
    void OnInitDialog();
    // The text of a translation item, or none when the item is missing or its text is empty.
    std::optional<std::string> translatedItem(const std::string& path) const;

    QLabel* icon_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace calden
