/*
 * Turns a stored address text into a verdict and, when it is accepted, a URL. webAddressLink
 * screens the address field and hands any "mailto:" text to mailAddressLink, which also screens
 * the e-mail field. refusalText gives the message for a refused verdict. Both link functions trim,
 * refuse empty text, and check with a pattern or a character scan before QUrl parses, so a URL is
 * built only from text that has already passed.
 */
#include "catalogues/internetaddress.h"

#include <QRegularExpression>

namespace internet {

namespace {

// isSpace also covers tabs and line breaks; the two categories add control characters and
// invisible format characters such as zero-width marks.
bool hasBlankOrControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

bool startsWithNoCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

AddressLink refused(AddressVerdict verdict) { return { verdict, {} }; }

} // namespace

AddressLink mailAddressLink(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return refused(AddressVerdict::Empty);
    if (startsWithNoCase(text, QStringLiteral("mailto:")))
        text = text.mid(7);
    // One recipient, nothing else: the local part and the domain are drawn
    // from small alphabets that leave out every character a mail link uses
    // to start headers or list recipients ("?", "&", ",", ";", "%").
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}\\p{N}_+'~-]+(\\.[\\p{L}\\p{N}_+'~-]+)*"
                                                         "@[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
                                                         "(\\.[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!plain.match(text).hasMatch())
        return refused(AddressVerdict::BadMail);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(text, QUrl::DecodedMode);
    if (!url.isValid() || url.hasQuery() || url.hasFragment())
        return refused(AddressVerdict::BadMail);
    return { AddressVerdict::Mail, url };
}

AddressLink webAddressLink(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return refused(AddressVerdict::Empty);

    if (startsWithNoCase(text, QStringLiteral("www."))) {
        text.prepend(QStringLiteral("http://"));
    } else {
        // A letter, then letters, digits, "+", "." or "-", then a colon. "C:\dir" matches with
        // scheme "c" and is refused as OtherScheme, while "example.org" has no scheme and is
        // refused as NotWeb.
        static const QRegularExpression schemeAtStart(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
        const QRegularExpressionMatch m = schemeAtStart.match(text);
        if (!m.hasMatch())
            return refused(AddressVerdict::NotWeb);
        const QString scheme = m.captured(1).toLower();
        // The whole text is passed on; mailAddressLink strips the prefix itself.
        if (scheme == QStringLiteral("mailto"))
            return mailAddressLink(text);
        if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https") && scheme != QStringLiteral("ftp"))
            return refused(AddressVerdict::OtherScheme);
        // Requires "//" after the colon: "http:example.org" is refused as BadWeb.
        if (!text.mid(m.capturedLength()).startsWith(QStringLiteral("//")))
            return refused(AddressVerdict::BadWeb);
    }

    // A blank, a control or format character, or a backslash anywhere refuses the address.
    if (hasBlankOrControl(text) || text.contains(u'\\'))
        return refused(AddressVerdict::BadWeb);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refused(AddressVerdict::BadWeb);
    return { AddressVerdict::Web, url };
}

// The three structural refusals share one message, because the user is told only what can be
// opened.
QString refusalText(AddressVerdict verdict)
{
    switch (verdict) {
    case AddressVerdict::Web:
    case AddressVerdict::Mail:
        return {};
    case AddressVerdict::Empty:
        return QStringLiteral("No hay ninguna dirección que abrir.");
    case AddressVerdict::OtherScheme:
    case AddressVerdict::NotWeb:
    case AddressVerdict::BadWeb:
        return QStringLiteral("No se puede abrir esta dirección: sólo se abren páginas web (http, https o ftp) "
                              "y direcciones de correo.");
    case AddressVerdict::BadMail:
        return QStringLiteral("No se puede escribir a esta dirección: no es una dirección de correo válida "
                              "(una sola dirección, sin otros campos).");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

} // namespace internet
