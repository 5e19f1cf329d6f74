// Bitmaps and icons by resource name, drawn for this program and compiled
// into it (resources/bitmaps/NAME.png, resources/icons/NAME.png). Names match
// in any case, as resource names do.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kit {

// The bitmap, or a null pixmap when the program has none of that name.
QPixmap bitmap(const QString& name);
bool hasBitmap(const QString& name);

// The icon resource (the window icon is "APP"); a null icon when missing.
QIcon icon(const QString& name);

} // namespace kit
