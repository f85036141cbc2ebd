#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <QDate>
#include <QLocale>
#include <QString>

#include "localization/LanguageConventions.h"

namespace calden::pluginframe {

// Numbers (and dates) in the language the user chose: files and devices write them with a decimal
// point ("12500.5"), the form, the online values, the trend and the printout show them (and the
// form takes them) as the language writes them. A language that writes the decimal comma
// (German, French) groups an integer part of five digits or more by three with a narrow
// no-break space ("12 500,5"); one that writes the point (English) has no group separator
// ("12500.5"): a comma typed by someone used to the decimal comma is then refused, never read as
// a thousand times the value.
// Texts that are no number pass through unchanged, so that an invalid value is shown, and
// marked, exactly as it came.
class FormNumbers {
public:
    // English, or a language its translation file names, by its conventions.
    explicit FormNumbers(const LanguageConventions& language = {});

    // A value as the project file holds it, as the form shows it.
    QString toScreen(const std::string& fileText) const;
    // What the user typed (surrounding blanks dropped), as the project file holds it. Groups
    // are taken where the language writes them, separated by any space, only when every group
    // has three digits ("12 500", also typed as "12500"); the point is always a decimal point.
    std::string fromScreen(const QString& screenText) const;
    // A number for a message, e.g. the ends of a parameter's range.
    std::string format(double value) const;
    // A measured value with `decimals` digits after the decimal sign; never "-0,00" for a value
    // that only rounds to zero.
    QString fixed(double value, int decimals) const;

    // A moment in local time as the language writes date and time of day, the year in full
    // ("3/2/2026 8:00 AM", "02.03.2026 08:00"), e.g. when a report was printed.
    QString dateTime(std::chrono::system_clock::time_point when) const;
    // A date as devices keep it (ISO, "2026-03-02") as the language writes it; a text that is
    // no such date passes through unchanged.
    QString date(const std::string& isoDate) const;

private:
    QString date(const QDate& date) const;
    // A number as the locale writes it without groups, with its integer part grouped where the
    // language groups it; a text with an exponent or no number stays as it is.
    QString grouped(const QString& number) const;
    // `typed` without the spaces between correctly formed groups of its integer part; else as
    // it is.
    QString ungrouped(const QString& typed) const;

    QLocale locale_;
    QLocale dateLocale_;     // English numbers keep the C locale, its dates are those of the US
    QString groupSeparator_; // empty where the language writes no groups
};

} // namespace calden::pluginframe
