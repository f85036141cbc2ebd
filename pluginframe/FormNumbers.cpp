#include "pluginframe/FormNumbers.h"

#include <QDate>

#include "pluginframe/SimulatedDevice.h"

namespace calden::pluginframe {

namespace {

QLocale localeOf(std::uint32_t lcid) {
    // The primary language is the low ten bits of a locale identifier.
    switch (lcid & 0x3FFU) {
    case 0x07:
        return QLocale(QLocale::German, QLocale::Germany);
    case 0x0C:
        return QLocale(QLocale::French, QLocale::France);
    default:
        return QLocale::c();
    }
}

} // namespace

FormNumbers::FormNumbers(std::uint32_t lcid) : locale_(localeOf(lcid)) {
    // Group separators are neither shown nor taken: "1.000" in German would otherwise be a
    // thousand, while a user who types a point means the decimal point (see fromScreen).
    locale_.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
}

QString FormNumbers::toScreen(const std::string& fileText) const {
    QString text = QString::fromStdString(fileText);
    double number = 0;
    if (locale_.decimalPoint() != QStringLiteral(".") && ParseParameterNumber(fileText, &number))
        text.replace(QLatin1Char('.'), locale_.decimalPoint());
    return text;
}

std::string FormNumbers::fromScreen(const QString& screenText) const {
    const QString text = screenText.trimmed();
    // The language's own writing first; a text it does not take is kept as typed, so that a
    // point (the only reading left once group separators are refused) is read as the file
    // writes it, and anything else is marked invalid as it stands. The digits are kept as
    // typed ("2,50" gives "2.50"), since values go back exactly as they came.
    bool ok = false;
    locale_.toDouble(text, &ok);
    if (!ok || locale_.decimalPoint() == QStringLiteral("."))
        return text.toStdString();
    QString fileText = text;
    fileText.replace(locale_.decimalPoint(), QStringLiteral("."));
    fileText.replace(locale_.negativeSign(), QStringLiteral("-"));
    return fileText.toStdString();
}

std::string FormNumbers::format(double value) const {
    return locale_.toString(value, 'g', 15).toStdString();
}

QString FormNumbers::fixed(double value, int decimals) const {
    QString number = locale_.toString(value, 'f', decimals);
    if (number.startsWith(locale_.negativeSign()) &&
        QString::number(value, 'f', decimals).toDouble() == 0)
        number.remove(0, locale_.negativeSign().size());
    return number;
}

QString FormNumbers::date(const std::string& isoDate) const {
    const QString text = QString::fromStdString(isoDate);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? locale_.toString(date, QLocale::ShortFormat) : text;
}

} // namespace calden::pluginframe
