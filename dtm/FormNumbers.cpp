#include "dtm/FormNumbers.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include "dtm/DeviceType.h"

namespace calden::pluginframe {

namespace {

// A language that writes the decimal point keeps the C locale's numbers, with no group
// separator that a typed comma could be taken for; one that writes the decimal comma writes
// numbers as its locale does.
QLocale numberLocaleOf(const LanguageConventions& language) {
    const QLocale locale = language.locale();
    return locale.decimalPoint() == QStringLiteral(".") ? QLocale::c() : locale;
}

// Languages that write the decimal comma (German after DIN 5008, French, ...) group an integer part
// of five digits or more, with a narrow no-break space so that a wrapping line never parts a
// number; four digits stay together
// ("2500", not "2 500"), as a year or a bus address does.
constexpr qsizetype kFewestGroupedDigits = 5;
constexpr qsizetype kGroupDigits = 3;
constexpr char16_t kNarrowNoBreakSpace = u'\u202F';

QString groupSeparatorOf(const QLocale& locale) {
    return locale == QLocale::c() ? QString() : QString(QChar(kNarrowNoBreakSpace));
}

bool isDigit(QChar character) {
    return character >= QLatin1Char('0') && character <= QLatin1Char('9');
}

QLocale dateLocaleOf(const LanguageConventions& language) {
    const QLocale locale = language.locale();
    return locale == QLocale::c() ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

FormNumbers::FormNumbers(const LanguageConventions& language)
    : locale_(numberLocaleOf(language)), dateLocale_(dateLocaleOf(language)),
      groupSeparator_(groupSeparatorOf(locale_)) {
    // The locale's own group separators are neither shown nor taken: "1.000" in German would
    // otherwise be a thousand, while a user who types a point means the decimal point (see
    // fromScreen). Groups are written and read here, by spaces (grouped, ungrouped).
    locale_.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
}

QString FormNumbers::grouped(const QString& number) const {
    if (groupSeparator_.isEmpty())
        return number;
    qsizetype start = 0;
    if (number.startsWith(locale_.negativeSign()))
        start = locale_.negativeSign().size();
    else if (number.startsWith(QLatin1Char('-')))
        start = 1;
    qsizetype end = start;
    while (end < number.size() && isDigit(number[end]))
        ++end;
    // Only plain decimal notation: the integer digits, then nothing or the decimals.
    const QString decimals = number.mid(end);
    const bool plain =
        decimals.isEmpty() ||
        (decimals.startsWith(locale_.decimalPoint()) &&
         std::all_of(decimals.begin() + locale_.decimalPoint().size(), decimals.end(), isDigit));
    if (!plain || end - start < kFewestGroupedDigits)
        return number;
    QString text = number.left(start);
    for (qsizetype i = start; i < end; ++i) {
        if (i > start && (end - i) % kGroupDigits == 0)
            text += groupSeparator_;
        text += number[i];
    }
    return text + decimals;
}

QString FormNumbers::ungrouped(const QString& typed) const {
    if (groupSeparator_.isEmpty())
        return typed;
    // A sign, groups of three after the first (separated by a space, a no-break, thin or
    // narrow no-break space, as typed or copied), and the decimals.
    static const QRegularExpression kGroupedNumber(QStringLiteral(
        "^([-\\x{2212}]?)([0-9]{1,3}(?:[ \\x{00A0}\\x{2009}\\x{202F}][0-9]{3})+)([.,][0-9]*)?$"));
    const QRegularExpressionMatch match = kGroupedNumber.match(typed);
    if (!match.hasMatch())
        return typed;
    QString digits = match.captured(2);
    digits.removeIf([](QChar character) { return !isDigit(character); });
    return match.captured(1) + digits + match.captured(3);
}

QString FormNumbers::toScreen(const std::string& fileText) const {
    QString text = QString::fromStdString(fileText);
    double number = 0;
    if (!ParseParameterNumber(fileText, &number))
        return text;
    text.replace(QLatin1Char('.'), locale_.decimalPoint());
    return grouped(text);
}

std::string FormNumbers::fromScreen(const QString& screenText) const {
    const QString typed = screenText.trimmed();
    const QString text = ungrouped(typed);
    // The language's own writing first; else a number with the point (the only reading left
    // once the locale's group separators are refused) is read as the file writes it, and
    // anything else is kept as typed, to be marked invalid as it stands. The digits are kept as
    // typed ("2,50" gives "2.50"), since values go back exactly as they came.
    bool ok = false;
    locale_.toDouble(text, &ok);
    if (ok) {
        QString fileText = text;
        fileText.replace(locale_.decimalPoint(), QStringLiteral("."));
        fileText.replace(locale_.negativeSign(), QStringLiteral("-"));
        return fileText.toStdString();
    }
    double number = 0;
    return (ParseParameterNumber(text.toStdString(), &number) ? text : typed).toStdString();
}

std::string FormNumbers::format(double value) const {
    return grouped(locale_.toString(value, 'g', 15)).toStdString();
}

QString FormNumbers::fixed(double value, int decimals) const {
    QString number = locale_.toString(value, 'f', decimals);
    if (number.startsWith(locale_.negativeSign()) &&
        QString::number(value, 'f', decimals).toDouble() == 0)
        number.remove(0, locale_.negativeSign().size());
    return grouped(number);
}

QString FormNumbers::date(const QDate& date) const {
    // The language's short form, but never a year of two digits on a dated record.
    QString format = dateLocale_.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return dateLocale_.toString(date, format);
}

QString FormNumbers::dateTime(std::chrono::system_clock::time_point when) const {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    return date(local.date()) + QLatin1Char(' ') +
           dateLocale_.toString(local.time(), QLocale::ShortFormat);
}

QString FormNumbers::date(const std::string& isoDate) const {
    const QString text = QString::fromStdString(isoDate);
    const QDate parsed = QDate::fromString(text, Qt::ISODate);
    return parsed.isValid() ? date(parsed) : text;
}

} // namespace calden::pluginframe
