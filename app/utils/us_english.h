#pragma once

#include <QtCore/QLocale>

namespace nimbrel {

// The locale every screen writes dates and times in: the product's texts are
// US English whatever the machine's locale.
inline const QLocale& usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace nimbrel
