// The language code that dialog templates asked for by base name carry
// after "_" ("UT_INDEXAR_ES"): the application object's `cLanguage`.
//
// Thread-safety: GUI thread only, like the application object.
#pragma once

#include <QString>

// `cLanguage` of the application object; "ES", the program's one language,
// when there is no application object (the tools and tests) or it holds
// none.
QString languageCode();
