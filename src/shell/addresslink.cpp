#include "shell/addresslink.h"

#include <QRegularExpression>

namespace links {

namespace {

// Blanks and control characters have no place inside an address: they are
// how a line of the mail's headers, or a second command, would be smuggled in.
bool hasBlankOrControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

Link refused(Verdict verdict) { return { verdict, {} }; }

// A host name or numeric address, with an optional port: what an address
// without a scheme must begin with to be taken for a web page.
bool isHostAndPort(const QString& authority)
{
    static const QRegularExpression hostAndPort(
        QStringLiteral("^(?:[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
                       "(?:\\.[\\p{L}\\p{N}](?:[\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*\\.?"
                       "|\\[[0-9A-Fa-f:.]+\\])"
                       "(?::[0-9]{1,5})?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return hostAndPort.match(authority).hasMatch();
}

} // namespace

Link mailLink(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return refused(Verdict::Empty);
    if (text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7);
    // One recipient, nothing else: the local part and the domain are drawn
    // from small alphabets that leave out every character a mail link uses
    // to start headers or list recipients ("?", "&", ",", ";", "%").
    static const QRegularExpression plain(QStringLiteral("^[\\p{L}\\p{N}_+'~-]+(\\.[\\p{L}\\p{N}_+'~-]+)*"
                                                         "@[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?"
                                                         "(\\.[\\p{L}\\p{N}]([\\p{L}\\p{N}-]*[\\p{L}\\p{N}])?)*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!plain.match(text).hasMatch())
        return refused(Verdict::BadMail);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(text, QUrl::DecodedMode);
    if (!url.isValid() || url.hasQuery() || url.hasFragment())
        return refused(Verdict::BadMail);
    return { Verdict::Mail, url };
}

Link webLink(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return refused(Verdict::Empty);
    if (hasBlankOrControl(text) || text.contains(u'\\'))
        return refused(Verdict::BadWeb);

    // Does the address name a scheme? "mailto:x", "file:///x", "c:\x" and
    // "javascript:x" do; "kestrova.es:8080/x" and "localhost:8080" are a
    // host and a port.
    static const QRegularExpression schemeAtStart(
        QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = schemeAtStart.match(text);
    const QString rest = m.captured(2);
    const bool namesScheme = m.hasMatch()
        && (rest.startsWith(QStringLiteral("//")) || rest.isEmpty()
            || (!m.captured(1).contains(u'.') && !rest.at(0).isDigit()));
    if (namesScheme) {
        const QString scheme = m.captured(1).toLower();
        if (scheme == QStringLiteral("mailto"))
            return mailLink(text);
        if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https") && scheme != QStringLiteral("ftp"))
            return refused(Verdict::OtherScheme);
        if (!rest.startsWith(QStringLiteral("//")))
            return refused(Verdict::BadWeb);
    } else {
        // A web page named without its scheme begins with its host: a
        // local path ("/usr/bin", "~/x", "..\x") or a mail address does not.
        static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
        const qsizetype end = text.indexOf(authorityEnd);
        if (!isHostAndPort(end < 0 ? text : text.left(end)))
            return refused(Verdict::NotWeb);
        text.prepend(QStringLiteral("http://"));
    }

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refused(Verdict::BadWeb);
    return { Verdict::Web, url };
}

QString refusalText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Web:
    case Verdict::Mail:
        return {};
    case Verdict::Empty:
        return QStringLiteral("No hay ninguna dirección que abrir.");
    case Verdict::OtherScheme:
    case Verdict::NotWeb:
    case Verdict::BadWeb:
        return QStringLiteral("No se puede abrir esta dirección: sólo se abren páginas web (http, https o ftp) "
                              "y direcciones de correo.");
    case Verdict::BadMail:
        return QStringLiteral("No se puede escribir a esta dirección: no es una dirección de correo válida "
                              "(una sola dirección, sin otros campos).");
    }
    return {};
}

} // namespace links
