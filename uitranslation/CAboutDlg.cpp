/*
 * Builds a small fixed-size about box and then overlays it with translated texts and a translated
 * icon. The constructor first creates each control with built-in content, and a second pass
 * replaces only what the translator can supply. An item without a translation therefore keeps its
 * built-in content, and without a translator the second pass does little more than set the focus.
 */
#include "uitranslation/CAboutDlg.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRect>

#include "localization/TranslationInterfaces.h"

namespace calden {

namespace {

// Dialog units of the 8-point dialog font in pixels: 6 x 13 pixels per 4 x 8 units.
QRect dialogRect(int x, int y, int width, int height) {
    // Adding half the divisor before dividing rounds to the nearest pixel for the non-negative
    // values used here. The box of 235 x 55 units becomes (1410 + 2) / 4 = 353 by (715 + 4) / 8 =
    // 89 pixels.
    const auto horizontal = [](int units) { return (units * 6 + 2) / 4; };
    const auto vertical = [](int units) { return (units * 13 + 4) / 8; };
    return {horizontal(x), vertical(y), horizontal(width), vertical(height)};
}

constexpr int kIconSize = 32;

// Common XPath prefix; OnInitDialog appends the part for the title, a control or the version.
const std::string kAboutItem = "localization/ActiveXList/ActiveX[@classname=\"About\"]";

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CAboutDlg::CAboutDlg(std::shared_ptr<IZetFdtTranslation> translator,
                     std::optional<std::string> translationPath, QWidget* parent)
    : QDialog(parent), aboutTranslator(std::move(translator)),
      aboutTranslationPath(std::move(translationPath)) {
    // The order matters: OnInitDialog writes to the labels and the button through pointers that
    // createControls sets.
    createControls();
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::createControls() {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("About Calden"));
    setFixedSize(dialogRect(0, 0, 235, 55).size());

    // The program's own icon until a translation names another one.
    icon_ = new QLabel(this);
    icon_->setObjectName(QString::number(kIconControl));
    icon_->setGeometry(dialogRect(6, 6, 21, 20));
    icon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    icon_->setPixmap(QIcon(QStringLiteral(":/calden/calden.svg")).pixmap(kIconSize));

    info_ = new QLabel(this);
    info_->setObjectName(QString::number(kInfoControl));
    info_->setGeometry(dialogRect(36, 6, 136, 48));
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setTextFormat(Qt::PlainText);
    info_->setWordWrap(true);
    info_->setText(QStringLiteral("Calden Version ") + QStringLiteral(CALDEN_VERSION));

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QString::number(kOkControl));
    ok_->setGeometry(dialogRect(180, 6, 50, 16));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

// Runs once, from the constructor, so assigning the public translator fields later does not change
// the texts shown.
void CAboutDlg::OnInitDialog() {
    if (aboutTranslator != nullptr) {
        if (auto title = translatedItem(kAboutItem + "/Title"))
            setWindowTitle(fromUtf8(*title));
        if (auto iconFile =
                translatedItem(kAboutItem + "/Control[@name = \"IDC_About_Icon\"]/Text")) {
            // Directory and file name are joined as they are, so the separator has to be part of
            // one of them.
            const QString file = fromUtf8(aboutTranslationPath.value_or(std::string()) + *iconFile);
            const QPixmap picture =
                QFileInfo(file).isFile() ? QIcon(file).pixmap(kIconSize) : QPixmap();
            if (!picture.isNull()) {
                icon_->setPixmap(picture);
                icon_->show();
            } else {
                // Once a translation names an icon, the built-in one is not used as a fallback: an
                // unreadable file leaves the place empty.
                icon_->hide();
            }
        }
        // The translated information replaces the built-in one; the version stays below it.
        if (auto info = translatedItem(kAboutItem + "/Control[@name = \"IDC_About_Info\"]/Text")) {
            // Looked up only when translated information exists. Without a translated label the
            // second line starts with the English word "Version".
            const std::string version = translatedItem(kAboutItem + "/Version").value_or("Version");
            info_->setText(fromUtf8(*info + "\n" + version + " " + CALDEN_VERSION));
        }
        if (auto ok = translatedItem(kAboutItem + "/Control[@name = \"IDOK\"]/Text"))
            ok_->setText(fromUtf8(*ok));
    }
    ok_->setFocus();
}

// Dereferences aboutTranslator unchecked, so it may be called only after the null test in
// OnInitDialog. A failed call counts as a missing item, which lets the caller keep the built-in
// content.
std::optional<std::string> CAboutDlg::translatedItem(const std::string& path) const {
    VARIANT_BOOL exists = VARIANT_FALSE;
    if (Failed(aboutTranslator->HasEntry(path, &exists)) || exists == VARIANT_FALSE)
        return std::nullopt;
    std::string text;
    VARIANT_BOOL found = VARIANT_FALSE;
    if (Failed(aboutTranslator->GetTranslatedText(path, &text, &found)) || text.empty())
        return std::nullopt;
    return text;
}

} // namespace calden
